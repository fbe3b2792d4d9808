#include "LinkStatusTesting.h"

#include "linkstatus/LinkStatusPlaceholders.h"
#include "linkstatus/LocationExistence.h"
#include "linkstatus/TargetVolumeSelection.h"
#include "relink/AutoRelinkPreprocessSnapshot.h"
#include "relink/RelinkVolumes.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

class LocationExistenceTest : public QObject
{
    Q_OBJECT

private:
    static bool waitForTargets(LinkStatusRig &rig)
    {
        QSignalSpy done(rig.linkStatus.get(), &LinkStatusModel::targetExistenceFinished);
        rig.linkStatus->startTargetExistenceValidation(rig.model->linkStatusLoadGeneration());
        return !done.isEmpty() || done.wait(10000); // a run may end before the wait
    }
    static bool waitForPlaces(LinkStatusRig &rig, const QSet<QString> &recheck = {})
    {
        QSignalSpy done(rig.linkStatus.get(), &LinkStatusModel::locationValidationFinished);
        rig.model->validateLinkStatusLocations(rig.model->linkStatusLoadGeneration(), recheck);
        return !done.isEmpty() || done.wait(10000); // a run may end before the wait
    }

private slots:
    // A target counts as missing only on a mounted volume with nothing there;
    // whatever the row started as (the record's word), the disk decides.
    void linkTargets_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<LinkResolutionState>("startsAs");
        QTest::addColumn<LinkResolutionState>("becomes");
        const auto healthy = LinkResolutionState::healthy;
        const auto missing = LinkResolutionState::missing;
        const auto unmounted = LinkResolutionState::unmounted;
        QTest::newRow("present") << "present" << healthy << healthy;
        QTest::newRow("missing on a mounted volume") << "missing" << healthy << missing;
        QTest::newRow("on an unmounted volume") << "unmounted" << healthy << unmounted;
        QTest::newRow("a link to an existing file") << "link" << healthy << healthy;
        QTest::newRow("missing on the startup volume") << "startup" << healthy << missing;
        QTest::newRow("remembered missing, back") << "present" << missing << healthy;
        QTest::newRow("remembered missing, still gone") << "missing" << missing << missing;
        QTest::newRow("remembered away, its drive back") << "present" << unmounted << healthy;
        QTest::newRow("remembered away, gone from its drive") << "missing" << unmounted << missing;
        QTest::newRow("remembered missing, its drive away") << "unmounted" << missing << unmounted;
    }
    void linkTargets()
    {
        QFETCH(QString, where);
        QFETCH(LinkResolutionState, startsAs);
        QFETCH(LinkResolutionState, becomes);
        LinkStatusRig rig;
        const QString volumes = rig.relink.env.volumesFolder();
        QString target;
        if (where == "present") {
            target = writePattern(rig.media() + "/a.mov", 10);
        } else if (where == "missing") {
            target = rig.media() + "/gone.mov";
        } else if (where == "unmounted") {
            target = volumes + "/Gone/a.mov"; // no such volume is mounted
        } else if (where == "link") {
            writePattern(rig.media() + "/real.mov", 10);
            target = rig.media() + "/alias.mov";
            QVERIFY(QFile::link(rig.media() + "/real.mov", target));
        } else {
            target = rig.relink.env.root() + "/nowhere/a.mov";
        }
        QCOMPARE(targetState(target, mountedVolumeNames()), becomes);
        LinkStatusEntry row = linkEntry("a.mov", target);
        row.resolutionState = startsAs;
        const LinkStatusEntry skipped = [&] {
            LinkStatusEntry r = linkEntry("b.mov", rig.media() + "/gone-too.mov");
            r.file.isMissingReference = true; // not asked about
            return r;
        }();
        // A wrong kind of file is a breakage this check cannot tell.
        LinkStatusEntry incompatible = linkEntry("c.mov", writePattern(rig.media() + "/c.txt", 10));
        incompatible.resolutionState = LinkResolutionState::incompatible;
        rig.model->setLinkStatusEntries({row, skipped, incompatible});
        QVERIFY(waitForTargets(rig));
        QCOMPARE(rig.state().linkStatusEntries[0].resolutionState, becomes);
        QCOMPARE(rig.state().linkStatusEntries[1].resolutionState, LinkResolutionState::healthy);
        QCOMPARE(rig.state().linkStatusEntries[2].resolutionState, LinkResolutionState::incompatible);
    }

    // A link whose destination is relative counts from its own folder: the
    // rows made from a library's links, and the snapshot behind them, judge
    // and name the place the link leads to, on its volume, another volume
    // or the startup disk.
    void relativeLinkTargets_data()
    {
        QTest::addColumn<QString>("target"); // relative to <Media>/Lib.fcpbundle/Day/Original Media
        QTest::addColumn<QString>("write");  // the file made for it, relative to the temporary root; none: broken
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("volume");
        // The folder below the volume, as the rows name it; "{root}" the
        // temporary root without its leading "/".
        QTest::addColumn<QString>("folder");
        QTest::newRow("healthy") << "../../../Clips/a.mov" << "Volumes/Media/Clips/a.mov" << false << "Media"
                                 << "Clips/";
        QTest::newRow("broken") << "../../../Clips/gone.mov" << "" << true << "Media" << "Clips/";
        QTest::newRow("leaving for another volume") << "../../../../Other/a.mov" << "Volumes/Other/a.mov" << false
                                                    << "Other" << "";
        QTest::newRow("leaving for the startup disk") << "../../../../../Outside/a.mov" << "Outside/a.mov" << false
                                                      << "Macintosh HD" << "{root}/Outside/";
        QTest::newRow("leaving for the startup disk, broken") << "../../../../../Outside/gone.mov" << "" << true
                                                              << "Macintosh HD" << "{root}/Outside/";
    }
    void relativeLinkTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, write);
        QFETCH(bool, missing);
        QFETCH(QString, volume);
        QFETCH(QString, folder);
        LinkStatusRig rig;
        const QString root = rig.relink.env.root();
        const QString other = rig.relink.env.makeVolume("Other");
        rig.relink.volumes.setVolume(other, "Other");
        if (!write.isEmpty())
            writePattern(root + u'/' + write, 10);
        FCPMediaFile link;
        link.id = QUuid::createUuid();
        link.name = QFileInfo(target).fileName();
        link.url = rig.media() + "/Lib.fcpbundle/Day/Original Media/" + link.name;
        link.isSymlink = true;
        link.symlinkTarget = target;
        const QString leadsTo = QDir::cleanPath(QFileInfo(link.url).absolutePath() + u'/' + target);

        const AutoRelinkPreprocessSnapshot snapshot = makePreprocessSnapshot({link}, {});
        QCOMPARE(snapshot.placeholders[0].currentTargetPath, leadsTo);
        QCOMPARE(snapshot.placeholders[0].currentVolumeName, volume);
        QCOMPARE(snapshot.placeholders[0].cachedRelativePath, QString(folder).replace("{root}", root.mid(1)));

        // The rows as the window first shows them, from the record's links.
        const QList<LinkStatusEntry> rows =
            buildPlaceholderEntries({link}, {}, {}, {}, LibrarySortField::name, LibrarySortDirection::ascending);
        QCOMPARE(rows[0].currentTargetPath, leadsTo);
        QCOMPARE(rows[0].currentVolumeName, volume);
        // The light row names the folder as the row made from the record does.
        QCOMPARE(rows[0].cachedRelativePath, snapshot.placeholders[0].cachedRelativePath);
        rig.model->setLinkStatusEntries(rows);
        QVERIFY(waitForTargets(rig));
        QCOMPARE(rig.state().linkStatusEntries[0].resolutionState,
                 missing ? LinkResolutionState::missing : LinkResolutionState::healthy);
    }

    // The record follows the disk both ways: a target gone is written
    // broken, the same one back is written healthy (and no longer away).
    void theRecordFollowsTheTargetAwayAndBack()
    {
        LinkStatusRig rig;
        const LinkStatusEntry row = linkEntry("a.mov", rig.media() + "/a.mov");
        const QString id = row.id.toString(QUuid::WithoutBraces).toUpper();
        StoredLibraryData record;
        record.version = 9;
        record.unmountedVolumeSymlinkIds = QSet<QString>{id};
        record.unmountedVolumeNames = QHash<QString, QString>{{id, QStringLiteral("Media")}};
        rig.libraryStore.replaceAllLibraryData({{rig.library, record}});
        rig.model->setLinkStatusEntries({row});
        QVERIFY(waitForTargets(rig));
        QCOMPARE(rig.state().linkStatusEntries[0].resolutionState, LinkResolutionState::missing);
        auto stored = rig.libraryStore.libraryData(rig.library);
        QVERIFY(stored && stored->brokenSymlinkIds);
        QVERIFY(stored->brokenSymlinkIds->contains(id));
        QVERIFY(!stored->unmountedVolumeSymlinkIds.value_or(QSet<QString>()).contains(id));
        // A second look at the same gone target writes nothing again.
        const QDateTime written = stored->storedAt;
        QVERIFY(waitForTargets(rig));
        QCOMPARE(rig.libraryStore.libraryData(rig.library)->storedAt, written);
        // Back at its place.
        writePattern(rig.media() + "/a.mov", 10);
        QVERIFY(waitForTargets(rig));
        QCOMPARE(rig.state().linkStatusEntries[0].resolutionState, LinkResolutionState::healthy);
        stored = rig.libraryStore.libraryData(rig.library);
        QVERIFY(!stored->brokenSymlinkIds.value_or(QSet<QString>()).contains(id));
        QCOMPARE(stored->fileExistenceMap.value_or(QHash<QString, FileExistenceState>()).value(rig.media() + "/a.mov"),
                 FileExistenceState::healthy);
    }

    // The rows start from the page's marks, which may lag the record the
    // window itself wrote at its last opening: the record follows the disk
    // even where the row already did, and a drive away changes nothing.
    void theRecordFollowsTheDiskWhereTheRowAlreadyDid_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("recordBroken");
        QTest::addColumn<LinkResolutionState>("startsAs");
        QTest::addColumn<bool>("staysBroken");
        const auto healthy = LinkResolutionState::healthy;
        const auto missing = LinkResolutionState::missing;
        QTest::newRow("record broken, the file back, the row healthy") << "present" << true << healthy << false;
        QTest::newRow("record healthy, the file gone, the row missing") << "missing" << false << missing << true;
        QTest::newRow("record broken, the file back, the row missing") << "present" << true << missing << false;
        QTest::newRow("record broken, its drive away, the row healthy") << "unmounted" << true << healthy << true;
        QTest::newRow("record healthy, the file there, the row healthy") << "present" << false << healthy << false;
    }
    void theRecordFollowsTheDiskWhereTheRowAlreadyDid()
    {
        QFETCH(QString, where);
        QFETCH(bool, recordBroken);
        QFETCH(LinkResolutionState, startsAs);
        QFETCH(bool, staysBroken);
        LinkStatusRig rig;
        QString target = rig.media() + "/a.mov";
        if (where == "present")
            writePattern(target, 10);
        else if (where == "unmounted")
            target = rig.relink.env.volumesFolder() + "/Gone/a.mov";
        LinkStatusEntry row = linkEntry("a.mov", target);
        row.resolutionState = startsAs;
        // The neighbour whose record agrees with the disk keeps it as it is.
        const LinkStatusEntry neighbour = linkEntry("a 2.mov", writePattern(rig.media() + "/a 2.mov", 10));
        const QString id = row.id.toString(QUuid::WithoutBraces).toUpper();
        const QString neighbourId = neighbour.id.toString(QUuid::WithoutBraces).toUpper();
        StoredLibraryData record;
        record.version = 9;
        if (recordBroken)
            record.brokenSymlinkIds = QSet<QString>{id};
        record.fileExistenceMap =
            QHash<QString, FileExistenceState>{{neighbour.currentTargetPath, FileExistenceState::healthy}};
        rig.libraryStore.replaceAllLibraryData({{rig.library, record}});
        rig.model->setLinkStatusEntries({row, neighbour});
        QVERIFY(waitForTargets(rig));
        const StoredLibraryData stored = *rig.libraryStore.libraryData(rig.library);
        const QSet<QString> broken = stored.brokenSymlinkIds.value_or(QSet<QString>());
        QCOMPARE(broken.contains(id), staysBroken);
        QVERIFY(!broken.contains(neighbourId));
        const FileExistenceState seen = stored.fileExistenceMap.value_or(QHash<QString, FileExistenceState>())
                                            .value(target, FileExistenceState::unknown);
        QCOMPARE(seen, where == "present"   ? FileExistenceState::healthy
                       : where == "missing" ? FileExistenceState::missing
                                            : FileExistenceState::unknown);
    }

    void vanishedPlacesLeaveTheirRows()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/a.mov", 10);
        const QString kept = writePattern(rig.media() + "/B/a.mov", 10);
        const QString gone = rig.media() + "/C/a.mov";
        writePattern(rig.media() + "/D/real.mov", 10);
        const QString alias = rig.media() + "/D/a.mov";
        QVERIFY(QFile::link(rig.media() + "/D/real.mov", alias));
        LinkStatusEntry row = linkEntry("a.mov", target, {locationOf("Media", gone), locationOf("Media", alias),
                                                          locationOf("Media", kept)});
        row.selectedLocationIndex = 3;
        rig.model->setLinkStatusEntries({row});
        QVERIFY(waitForPlaces(rig));
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        QCOMPARE(after.allLocations.size(), 2);
        QCOMPARE(after.allLocations[1].absolutePath, kept);
        QCOMPARE(after.selectedLocationIndex, 0); // 3 is past the end now
        QCOMPARE(rig.state().locationExistenceMap.value(gone, true), false);
        QCOMPARE(rig.state().locationExistenceMap.value(alias, true), false); // a link is no copy
        QCOMPARE(rig.state().locationExistenceMap.value(kept, false), true);
    }

    void knownPlacesAreCheckedOnlyWhenForced()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/a.mov", 10);
        const QString copy = writePattern(rig.media() + "/B/a.mov", 10);
        rig.model->setLinkStatusEntries({linkEntry("a.mov", target, {locationOf("Media", copy)})});
        QVERIFY(waitForPlaces(rig));
        QFile::remove(copy);
        QVERIFY(waitForPlaces(rig)); // every path known: nothing examined
        QCOMPARE(rig.state().linkStatusEntries[0].allLocations.size(), 2);
        QVERIFY(waitForPlaces(rig, {copy}));
        QCOMPARE(rig.state().linkStatusEntries[0].allLocations.size(), 1);
        QCOMPARE(rig.state().locationExistenceMap.value(copy), false);
    }

    void aRowWhosePlacesChangedMeanwhileKeepsThem()
    {
        const LinkStatusEntry row = linkEntry("a.mov", "/Volumes/M/a.mov", {locationOf("M", "/Volumes/M/b/a.mov")});
        const NormalizedLocationSnapshot stale{row.id, "/Volumes/M/a.mov", {"/Volumes/M/a.mov"}};
        QVERIFY(!withoutMissingLocations({row}, {stale}, {"/Volumes/M/a.mov"}));
        const NormalizedLocationSnapshot fresh{row.id, "/Volumes/M/a.mov", {"/Volumes/M/a.mov", "/Volumes/M/b/a.mov"}};
        const auto rows = withoutMissingLocations({row}, {fresh}, {"/Volumes/M/a.mov"});
        QVERIFY(rows);
        QCOMPARE((*rows)[0].currentLocationIndex, -1);
        QCOMPARE((*rows)[0].selectedLocationIndex, 0);
        // An original that loses its places chooses none rather than the first.
        LinkStatusEntry original = originalEntry("o.mov", "/lib/o.mov", {locationOf("M", "/Volumes/M/o.mov")});
        original.selectedLocationIndex = 0;
        const NormalizedLocationSnapshot ofOriginal{original.id, "/lib/o.mov", {"/Volumes/M/o.mov"}};
        const auto originals = withoutMissingLocations({original}, {ofOriginal}, {"/Volumes/M/o.mov"});
        QVERIFY(originals);
        QCOMPARE((*originals)[0].selectedLocationIndex, -1);
        QVERIFY(!isChanged((*originals)[0]));
    }

    void choosingAPlace()
    {
        LinkStatusRig rig;
        LinkStatusEntry row = linkEntry("a.mov", rig.media() + "/a.mov", {locationOf("Media", rig.media() + "/b.mov")});
        rig.model->setLinkStatusEntries({row});
        rig.model->publish(&AutoRelinkViewState::lastExecutedCompletedCount, 5, AutoRelinkField::lastExecutedCompletedCount);
        rig.linkStatus->selectLocation(QUuid::createUuid(), 1); // unknown id: only the counts clear
        QCOMPARE(rig.state().lastExecutedCompletedCount, 0);
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, 0);
        rig.linkStatus->selectLocation(row.id, 7); // stored unchecked
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, 7);
        QVERIFY(!rig.linkStatus->hasNonLocalExternalizeSource());
    }

    void networkOriginalsAskBeforeExternalizing()
    {
        LinkStatusRig rig;
        const QString nas = rig.relink.env.makeVolume("NAS");
        rig.relink.volumes.setVolume(nas, "NAS", false);
        LinkStatusEntry original = originalEntry("a.mov", nas + "/Lib.fcpbundle/a.mov", {locationOf("Media", rig.media() + "/a.mov")});
        rig.model->setLinkStatusEntries({original});
        QVERIFY(!rig.linkStatus->hasNonLocalExternalizeSource()); // nothing chosen
        original.selectedLocationIndex = 0;
        rig.model->setLinkStatusEntries({original});
        QVERIFY(rig.linkStatus->hasNonLocalExternalizeSource());
    }

    // ---- target volumes ----

    void pickingAVolumeTakesItsFirstUsableCopy()
    {
        LinkStatusEntry row = linkEntry("a.mov", "/Volumes/A/a.mov",
                                        {locationOf("V", "/Volumes/V/1/a.mov"), locationOf("v", "/Volumes/v/a.mov"),
                                         locationOf("V", "/Volumes/V/3/a.mov")});
        QList<LinkStatusEntry> rows{row};
        pickVolume(rows, {row.id}, "V", {});
        QCOMPARE(rows[0].selectedLocationIndex, 1);
        pickVolume(rows, {row.id}, "V", {{"/Volumes/V/1/a.mov", false}});
        QCOMPARE(rows[0].selectedLocationIndex, 3);
        rows[0].selectedLocationIndex = 0;
        pickVolume(rows, {row.id}, "V", {{"/Volumes/V/1/a.mov", false}, {"/Volumes/V/3/a.mov", false}});
        QCOMPARE(rows[0].selectedLocationIndex, 0); // no usable copy: kept
    }

    void selectingAndResettingTargets()
    {
        LinkStatusRig rig;
        const QString other = rig.relink.env.makeVolume("Other");
        rig.relink.volumes.setVolume(other, "Other");
        const auto row = [&](const QString &name) {
            return linkEntry(name, rig.media() + "/" + name, {locationOf("Other", other + "/" + name)});
        };
        const LinkStatusEntry shown = row("clip.mov");
        const LinkStatusEntry hidden = row("take.mov");
        rig.model->setLinkStatusEntries({shown, hidden});
        rig.model->setSearchText("  CLIP\t");
        rig.linkStatus->selectMediaChangeVolume("Other");
        QCOMPARE(rig.state().selectedVolumeBarName, std::optional<QString>("Other"));
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, 1);
        QCOMPARE(rig.state().linkStatusEntries[1].selectedLocationIndex, 0); // hidden by the search
        rig.linkStatus->resetMediaChangeVolume();
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, 0);
        QVERIFY(!rig.state().selectedVolumeBarName);
    }

    void anOfflineChipIsRefusedInMediaChangeOnly()
    {
        LinkStatusRig rig;
        const QString off = rig.relink.env.volumesFolder() + "/Off";
        LinkStatusEntry row = linkEntry("a.mov", rig.media() + "/a.mov", {locationOf("Off", off + "/a.mov"),
                                                                         locationOf("Media", rig.media() + "/b/a.mov")});
        LinkStatusEntry original = originalEntry("o.mov", rig.library + "/o.mov", {locationOf("Off", off + "/o.mov")});
        rig.model->setLinkStatusEntries({row, original});
        rig.model->rebuildLinkStatusVolumeBars();
        rig.model->publish(&AutoRelinkViewState::lastExecutedFailedCount, 2, AutoRelinkField::lastExecutedFailedCount);
        rig.linkStatus->selectMediaChangeVolume("Off");
        QVERIFY(!rig.state().selectedVolumeBarName);
        QCOMPARE(rig.state().lastExecutedFailedCount, 2);
        rig.linkStatus->selectExternalizeVolume("Off");
        QCOMPARE(rig.state().selectedExternalizeVolumeName, std::optional<QString>("Off"));
        QCOMPARE(rig.state().linkStatusEntries[1].selectedLocationIndex, 0);
        QCOMPARE(rig.state().lastExecutedFailedCount, 0);
        rig.linkStatus->resetExternalizeVolume();
        QCOMPARE(rig.state().linkStatusEntries[1].selectedLocationIndex, -1);
    }
};

QTEST_GUILESS_MAIN(LocationExistenceTest)
#include "tst_locationexistence.moc"
