#include "LinkStatusTesting.h"

#include "crossindex/FileDuplicationView.h"
#include "linkstatus/KnownLocations.h"
#include "linkstatus/LinkStatusEntryBuilder.h"
#include "linkstatus/LinkStatusPlaceholders.h"
#include "model/VolumeNames.h"
#include "relink/AutoRelinkPreprocessSnapshot.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"
#include "support/GlobalPoolBlocker.h"

#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

class FakeTracker final : public FileDuplicationView
{
public:
    QHash<QString, QList<FileLocation>> locationsForFiles(const QList<FileIdentityEntry> &files) const override
    {
        calls.append(files);
        QHash<QString, QList<FileLocation>> out;
        for (const FileIdentityEntry &file : files) {
            const auto it = byName.constFind(file.identity.name + "_" + QString::number(file.identity.sizeBytes));
            if (it != byName.cend())
                out.insert(file.fileId.toString(QUuid::WithoutBraces).toUpper(), *it);
        }
        return out;
    }
    QHash<QString, QList<FileLocation>> byName; // "name_size"
    mutable QList<QList<FileIdentityEntry>> calls;
};

FCPMediaFile mediaFile(const QString &url, qint64 size, std::optional<QString> target = std::nullopt)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    file.name = url.mid(url.lastIndexOf('/') + 1);
    file.sizeBytes = size;
    file.isSymlink = bool(target);
    file.symlinkTarget = target;
    return file;
}

IndexedFile indexed(const QString &path, qint64 size)
{
    return IndexedFile{path, size, path, MediaKind::video};
}

QStringList pathsOf(const LinkStatusEntry &row)
{
    QStringList paths;
    for (const FileLocation &location : row.allLocations)
        paths.append(location.absolutePath);
    return paths;
}

} // namespace

class LinkStatusEntriesTest : public QObject
{
    Q_OBJECT

private slots:
    void relativeFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("deep on a volume") << "/Volumes/Media/Projects/A/clip.mov" << "Projects/A/";
        QTest::newRow("volume root") << "/Volumes/Media/clip.mov" << "";
        QTest::newRow("startup volume") << "/Users/ed/Movies/clip.mov" << "Users/ed/Movies/";
        QTest::newRow("root folder") << "/clip.mov" << "";
        QTest::newRow("dots resolved") << "/Volumes/Media/a/../b/clip.mov" << "b/";
    }
    void relativeFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        FakeVolumeInfo volumes; // volumes folder "/Volumes"
        volumes.install();
        QCOMPARE(relativeFolderPath(path), folder);
    }

    void storedPlacesWinAndKeysAreWrittenOnce()
    {
        FakeTracker tracker;
        const FCPMediaFile stored = mediaFile("/lib/a.mov", 100);
        const FCPMediaFile twin = mediaFile("/lib2/a.mov", 100);     // same keys as `stored`
        const FCPMediaFile unsized = mediaFile("/lib/b.mov", 0);
        const FCPMediaFile untracked = mediaFile("/lib/c.mov", 50);
        tracker.byName.insert("a.mov_100", {locationOf("T", "/Volumes/T/a.mov")});
        tracker.byName.insert("b.mov_0", {locationOf("T", "/Volumes/T/b.mov")});
        const QList<FileLocation> record{locationOf("S", "/Volumes/S/a.mov")};
        QHash<QString, QList<FileLocation>> storedLocations{
            {stored.id.toString(QUuid::WithoutBraces).toUpper(), record}};
        const auto known =
            collectKnownLocations({stored, twin, unsized, untracked}, {}, storedLocations, &tracker);
        QCOMPARE(known.value(sizeKey("a.mov", 100)), record);
        QCOMPARE(known.value(nameOnlyKey("a.mov")), record);
        QCOMPARE(known.value(nameOnlyKey("b.mov")).size(), 1);
        QVERIFY(known.contains(sizeKey("c.mov", 50))); // asked, nothing known: written empty
        QVERIFY(known.value(sizeKey("c.mov", 50)).isEmpty());
        // One call by size (the sized pending files), one by name (all pending).
        QCOMPARE(tracker.calls.size(), 2);
        QCOMPARE(tracker.calls[0].size(), 2); // twin, untracked
        QCOMPARE(tracker.calls[1].size(), 3); // twin, unsized, untracked
        for (const FileIdentityEntry &entry : tracker.calls[1])
            QCOMPARE(entry.identity.sizeBytes, qint64(0));
    }

    void aFullyStoredLibraryAsksNoTracker()
    {
        FakeTracker tracker;
        const FCPMediaFile file = mediaFile("/lib/a.mov", 0);
        QHash<QString, QList<FileLocation>> storedLocations{
            {file.id.toString(QUuid::WithoutBraces).toUpper(), {locationOf("S", "/Volumes/S/a.mov")}}};
        const auto known = collectKnownLocations({file}, {}, storedLocations, &tracker);
        QVERIFY(tracker.calls.isEmpty());
        QCOMPARE(known.keys(), QStringList{nameOnlyKey("a.mov")});
    }

    void widthsOfTheSizeProbes()
    {
        QCOMPARE(linkTargetSizeWidth(1), 2);
        QCOMPARE(linkTargetSizeWidth(4), 4);
        QCOMPARE(linkTargetSizeWidth(16), 8);
    }

    void aLinkListsItsTargetFirstAndEveryOtherCopyOnce()
    {
        LinkStatusRig rig;
        const QString target = rig.media() + "/A/clip.mov";
        const QString indexedTarget = target;
        const QString copy = rig.media() + "/B/clip.mov";
        const QString suffixed = rig.media() + "/C/clip (fcp1).mov";
        const QString otherSize = rig.media() + "/D/clip.mov";
        const QString inBundle = rig.media() + "/Other.fcpbundle/Media/clip.mov";
        const QString inTrash = rig.media() + "/.Trashes/501/clip.mov";
        const QString outside = rig.relink.env.makeVolume("Elsewhere") + "/clip.mov";
        rig.relink.volumes.setVolume(rig.relink.env.volumesFolder() + "/Elsewhere", "Elsewhere");
        LinkStatusBuildInputs inputs;
        const FCPMediaFile link = mediaFile(rig.library + "/Media/clip.mov", 500, target);
        inputs.links = {link};
        for (const QString &path : {indexedTarget, copy, otherSize, inBundle, inTrash, outside})
            inputs.mediaIndex.exactNameIndex["clip.mov"].append(indexed(path, path == otherSize ? 501 : 500));
        inputs.mediaIndex.nameIndex["clip.mov"] = {indexed(copy, 500), indexed(suffixed, 500)};
        inputs.mediaFolderRoots = {rig.media()};
        const QList<LinkStatusEntry> rows = buildLinkStatusEntries(inputs);
        QCOMPARE(rows.size(), 1);
        const LinkStatusEntry &row = rows[0];
        QCOMPARE(pathsOf(row), (QStringList{target, copy, suffixed}));
        QCOMPARE(row.allLocationModes, (QList<CandidateMatchingMode>{CandidateMatchingMode::exactName,
                                                                      CandidateMatchingMode::exactName,
                                                                      CandidateMatchingMode::normalizedName}));
        QCOMPARE(row.currentLocationIndex, 0);
        QCOMPARE(row.selectedLocationIndex, 0);
        QCOMPARE(row.allLocations[0].volumeName, QString("Media"));
        QCOMPARE(row.cachedRelativePath, QString("A/"));
        QCOMPARE(row.resolvedSizeBytes, qint64(500));
        QVERIFY(!row.cachedSizeString.isEmpty());
    }

    void anUnknownSizeSearchesByExactNameOnly()
    {
        LinkStatusRig rig;
        const QString target = rig.media() + "/A/clip.mov";
        const QString anySize = rig.media() + "/B/clip.mov";
        const QString suffixed = rig.media() + "/C/clip (fcp1).mov";
        LinkStatusBuildInputs inputs;
        inputs.links = {mediaFile(rig.library + "/Media/clip.mov", 0, target)};
        inputs.mediaIndex.exactNameIndex["clip.mov"] = {indexed(anySize, 777)};
        inputs.mediaIndex.nameIndex["clip.mov"] = {indexed(suffixed, 777)};
        const LinkStatusEntry row = buildLinkStatusEntries(inputs)[0];
        QCOMPARE(pathsOf(row), (QStringList{target, anySize}));
        // A measured size brings the size test back.
        inputs.measuredSizes.insert(inputs.links[0].id, 500);
        QCOMPARE(pathsOf(buildLinkStatusEntries(inputs)[0]), QStringList{target});
    }

    void knownPlacesAreNarrowedToTheRowsName()
    {
        LinkStatusRig rig;
        const QString target = rig.media() + "/A/clip.mov";
        LinkStatusBuildInputs inputs;
        inputs.links = {mediaFile(rig.library + "/Media/clip.mov", 500, target)};
        inputs.knownLocations.insert(sizeKey("clip.mov", 500),
                                     {locationOf("Media", rig.media() + "/K/clip (fcp2).mov"),
                                      locationOf("Media", rig.media() + "/K/CLIP.mov"),
                                      locationOf("Media", rig.media() + "/U/clip.mov", false)});
        QCOMPARE(pathsOf(buildLinkStatusEntries(inputs)[0]), (QStringList{target, rig.media() + "/K/CLIP.mov"}));
    }

    void rowsWithoutTargetsAndOriginals()
    {
        LinkStatusRig rig;
        LinkStatusBuildInputs inputs;
        const FCPMediaFile noTarget = mediaFile(rig.library + "/Media/lost.mov", 300);
        const FCPMediaFile original = mediaFile(rig.library + "/Media/orig.mov", 400);
        inputs.links = {noTarget};
        inputs.originals = {original};
        inputs.mediaIndex.exactNameIndex["lost.mov"] = {indexed(rig.media() + "/lost.mov", 300)};
        inputs.mediaIndex.exactNameIndex["orig.mov"] = {indexed(rig.media() + "/orig.mov", 400),
                                                       indexed(original.url, 400)};
        const QList<LinkStatusEntry> rows = buildLinkStatusEntries(inputs);
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].isOriginal); // originals sort first
        QCOMPARE(pathsOf(rows[0]), QStringList{rig.media() + "/orig.mov"});
        QCOMPARE(rows[0].currentLocationIndex, -1);
        QCOMPARE(rows[0].selectedLocationIndex, -1);
        QVERIFY(!isChanged(rows[0]));
        QVERIFY(rows[1].allLocations.isEmpty());
        QCOMPARE(rows[1].currentLocationIndex, -1);
        QCOMPARE(rows[1].resolvedSizeBytes, qint64(300));
        QVERIFY(rows[1].currentTargetPath.isEmpty());
    }

    void placeholderRowsTakeTheSnapshotsValues()
    {
        FakeVolumeInfo volumes;
        volumes.install();
        const FCPMediaFile known = mediaFile("/lib/a.mov", 10, QString("/Volumes/X/a.mov"));
        const FCPMediaFile plain = mediaFile("/lib/b.mov", 20, QString("/Volumes/Media/f/b.mov"));
        const FCPMediaFile bare = mediaFile("/lib/c.mov", 0);
        PlaceholderData placeholder;
        placeholder.fileID = known.id.toString(QUuid::WithoutBraces).toUpper();
        placeholder.currentTargetPath = "/Volumes/Y/a.mov";
        placeholder.currentVolumeName = "Y";
        placeholder.resolvedSizeBytes = 99;
        const auto states = resolutionStatesOf({known, plain, bare}, {plain.id}, {plain.id, bare.id});
        QCOMPARE(states.value(plain.id), LinkResolutionState::unmounted); // unmounted wins
        const LinkStatusEntry a = makePlaceholderEntry(known, {{placeholder.fileID, placeholder}}, states);
        QCOMPARE(a.currentTargetPath, QString("/Volumes/Y/a.mov"));
        QCOMPARE(a.resolvedSizeBytes, qint64(99));
        const LinkStatusEntry b = makePlaceholderEntry(plain, {}, states);
        QCOMPARE(b.currentVolumeName, QString("Media"));
        QCOMPARE(b.cachedRelativePath, QString("f/"));
        const LinkStatusEntry c = makePlaceholderEntry(bare, {}, states);
        QVERIFY(c.currentTargetPath.isEmpty() && c.currentVolumeName.isEmpty() && c.cachedSizeString.isEmpty());
    }

    void preprocessSnapshots()
    {
        FakeVolumeInfo volumes;
        volumes.install();
        const FCPMediaFile onVolume = mediaFile("/lib/a.mov", 0, QString("/Volumes/Media/P/a.mov"));
        const FCPMediaFile inside = mediaFile("/lib/b.mov", 30, QString("/Users/ed/b.mov"));
        const FCPMediaFile none = mediaFile("/lib/c.mov", 0);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const AutoRelinkPreprocessSnapshot snapshot =
            makePreprocessSnapshot({onVolume, inside, none}, {{onVolume.id, 2000}, {inside.id, 0}}, now);
        QCOMPARE(snapshot.snapshotVersion, qint64(1));
        QCOMPARE(snapshot.createdAt, now);
        QCOMPARE(snapshot.placeholders.size(), 3);
        QCOMPARE(snapshot.placeholders[0].cachedRelativePath, QString("P/"));
        QCOMPARE(snapshot.placeholders[0].resolvedSizeBytes, qint64(2000));
        QCOMPARE(snapshot.placeholders[1].currentVolumeName, internalVolumeName());
        QCOMPARE(snapshot.placeholders[1].resolvedSizeBytes, qint64(30)); // a mapped 0 falls back
        QVERIFY(snapshot.placeholders[2].currentVolumeName.isEmpty());
        QVERIFY(snapshot.placeholders[2].cachedSizeString.isEmpty());
        QCOMPARE(snapshot.resolvedSizesByFileID.size(), 2);
        QVERIFY(makePreprocessSnapshot({}, {}).placeholders.isEmpty());
    }

    void aLoadPublishesLightThenFullRows()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/clip.mov", 600);
        const QString copy = writePattern(rig.media() + "/B/clip.mov", 600);
        const QString ghost = rig.media() + "/G/clip.mov"; // scanned once, gone since
        rig.relink.folders = {folderOf(rig.media(), {{target, 600}, {copy, 600}, {ghost, 600}})};
        const FCPMediaFile link = mediaFile(rig.library + "/Media/clip.mov", 600, target);
        const FCPMediaFile original = mediaFile(rig.library + "/Media/orig.mov", 70);
        QSignalSpy finished(rig.linkStatus.get(), &LinkStatusModel::linkStatusLoadFinished);
        rig.linkStatus->loadLinkStatus({original}, {link}, {}, {}, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(rig.state().linkStatusHydrationLevel, LinkStatusHydrationLevel::placeholderOnly);
        QCOMPARE(rig.state().linkStatusEntries.size(), 2);
        QVERIFY(rig.state().linkStatusEntries[1].allLocations.isEmpty());
        QCOMPARE(rig.relink.events.size(), 1);
        QCOMPARE(rig.relink.events[0].second.value("file_count").toInt(), 1);

        QSignalSpy validated(rig.linkStatus.get(), &LinkStatusModel::locationValidationFinished);
        rig.linkStatus->loadLinkStatus({original}, {link}, {}, {}, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        QCOMPARE(rig.state().linkStatusHydrationLevel, LinkStatusHydrationLevel::full);
        QVERIFY(!rig.state().isLoadingLinkStatus && !rig.state().isAnalyzingMediaChangeCandidates);
        // The new places are examined, not assumed to exist: the gone copy
        // (a place of the full row, found by name in the scan) leaves the row.
        QTRY_VERIFY_WITH_TIMEOUT(!validated.isEmpty(), 10000);
        QCOMPARE(rig.state().locationExistenceMap.value(copy), true);
        QCOMPARE(rig.state().locationExistenceMap.value(ghost, true), false);
        QCOMPARE(pathsOf(rig.state().linkStatusEntries[1]), (QStringList{target, copy}));
    }

    // A library of relative and absolute links, some broken: after a load,
    // light or full, the rows marked missing are exactly the links that lead
    // nowhere on disk.
    void missingCountsMatchTheDisk_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("light rows") << false;
        QTest::newRow("full rows") << true;
    }
    void missingCountsMatchTheDisk()
    {
        QFETCH(bool, full);
        LinkStatusRig rig;
        QList<FCPMediaFile> links;
        QSet<QUuid> broken;
        const auto add = [&](const QString &name, bool relative, bool there) {
            const QString target = rig.media() + "/R/" + name;
            if (there)
                writePattern(target, 100);
            // From ".../Lib.fcpbundle/Media" two folders up is the root.
            const QString text = relative ? "../../Volumes/Media/R/" + name : target;
            links.append(mediaFile(rig.library + "/Media/" + name, 100, text));
            if (!there)
                broken.insert(links.last().id);
        };
        for (int i = 0; i < 4; ++i)
            add(QString("rel%1.mov").arg(i), true, true);
        add("relgone1.mov", true, false);
        add("relgone2.mov", true, false);
        for (int i = 0; i < 3; ++i)
            add(QString("abs%1.mov").arg(i), false, true);
        add("absgone.mov", false, false);
        QSignalSpy finished(rig.linkStatus.get(), &LinkStatusModel::linkStatusLoadFinished);
        rig.linkStatus->loadLinkStatus({}, links, {}, {}, full);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QSignalSpy checked(rig.linkStatus.get(), &LinkStatusModel::targetExistenceFinished);
        rig.linkStatus->startTargetExistenceValidation(rig.model->linkStatusLoadGeneration());
        QVERIFY(!checked.isEmpty() || checked.wait(10000));
        QSet<QUuid> missing;
        for (const LinkStatusEntry &row : rig.state().linkStatusEntries) {
            QVERIFY2(row.currentTargetPath.startsWith(rig.media() + "/R/"), qPrintable(row.currentTargetPath));
            QCOMPARE(row.currentVolumeName, QString("Media"));
            if (row.resolutionState == LinkResolutionState::missing)
                missing.insert(row.id);
        }
        QCOMPARE(missing, broken);
    }

    // A link the record knows as broken shows why it is: its target gone,
    // of another kind (a ".mov" link leading to an ".m4a" that is there), or
    // its destination unreadable; a neighbour of the target sharing its
    // name's prefix does not make it there.
    void aBrokenLinkShowsTheReasonThatHolds_data()
    {
        QTest::addColumn<QString>("target"); // below the Media volume; empty: no destination
        QTest::addColumn<int>("state");
        QTest::newRow("its target gone") << "R/gone.mov" << int(LinkResolutionState::missing);
        QTest::newRow("only a neighbour sharing its prefix there") << "R/clip.mov" << int(LinkResolutionState::missing);
        QTest::newRow("a target of another kind") << "R/sound.m4a" << int(LinkResolutionState::incompatible);
        QTest::newRow("no destination") << "" << int(LinkResolutionState::ambiguous);
    }
    void aBrokenLinkShowsTheReasonThatHolds()
    {
        QFETCH(QString, target);
        QFETCH(int, state);
        LinkStatusRig rig;
        writePattern(rig.media() + "/R/sound.m4a", 100);
        writePattern(rig.media() + "/R/clip 2.mov", 100);
        FCPMediaFile link = mediaFile(rig.library + "/Media/clip.mov", 100,
                                      target.isEmpty() ? std::nullopt : std::optional(rig.media() + u'/' + target));
        link.isSymlink = true;
        link.mediaType = MediaKind::video;
        QSignalSpy finished(rig.linkStatus.get(), &LinkStatusModel::linkStatusLoadFinished);
        rig.linkStatus->loadLinkStatus({}, {link}, {link.id}, {}, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(rig.state().linkStatusEntries.size(), 1);
        const LinkStatusEntry &row = rig.state().linkStatusEntries.first();
        QCOMPARE(int(row.resolutionState), state);
        QCOMPARE(displayState(row), Tab1DisplayState::broken);
    }

    // The library's relink snapshot gives the first rows at once; a load
    // with candidate matching then replaces them with the full rows, whose
    // places are validated within the same load.
    void lightRowsComeFromTheLibrarysSnapshot_data()
    {
        QTest::addColumn<bool>("candidateMatching");
        QTest::newRow("light rows only") << false;
        QTest::newRow("light rows, then the full rows") << true;
    }
    void lightRowsComeFromTheLibrarysSnapshot()
    {
        QFETCH(bool, candidateMatching);
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/a.mov", 600);
        const FCPMediaFile link = mediaFile(rig.library + "/Media/a.mov", 0, target);
        rig.relink.snapshots.saveSnapshot(rig.library, makePreprocessSnapshot(
                                                           {link.withSymlinkTarget(rig.media() + "/Old/a.mov")},
                                                           {{link.id, 4321}}));
        // What each publication of the rows and of the level showed.
        QStringList published;
        connect(rig.model.get(), &AutoRelinkViewModel::stateChanged, rig.model.get(), [&](AutoRelinkField field) {
            const auto &rows = rig.state().linkStatusEntries;
            if (field == AutoRelinkField::linkStatusEntries)
                published.append(rows.isEmpty() ? QString("no rows")
                                                : rows[0].cachedRelativePath + u' ' + QString::number(rows[0].resolvedSizeBytes));
            else if (field == AutoRelinkField::linkStatusHydrationLevel)
                published.append(QString("level %1").arg(int(rig.state().linkStatusHydrationLevel)));
        });
        QSignalSpy finished(rig.linkStatus.get(), &LinkStatusModel::linkStatusLoadFinished);
        QSignalSpy validated(rig.linkStatus.get(), &LinkStatusModel::locationValidationFinished);
        rig.linkStatus->loadLinkStatus({}, {link}, {}, {}, candidateMatching);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);

        QVERIFY(!published.isEmpty());
        QCOMPARE(published.first(), QString("Old/ 4321"));
        const LinkStatusEntry &row = rig.state().linkStatusEntries[0];
        if (!candidateMatching) {
            QCOMPARE(rig.state().linkStatusHydrationLevel, LinkStatusHydrationLevel::placeholderOnly);
            QCOMPARE(row.currentTargetPath, rig.media() + "/Old/a.mov");
            QCOMPARE(row.resolvedSizeBytes, qint64(4321));
            QCOMPARE(row.cachedRelativePath, QString("Old/"));
            QVERIFY(row.allLocations.isEmpty());
            return;
        }
        // The level goes from none to full: the light rows of a matching
        // load are not a stage of their own.
        QCOMPARE(rig.state().linkStatusHydrationLevel, LinkStatusHydrationLevel::full);
        QVERIFY(!published.contains(QString("level %1").arg(int(LinkStatusHydrationLevel::placeholderOnly))));
        QVERIFY(published.indexOf("Old/ 4321") < published.indexOf(QString("level %1").arg(int(LinkStatusHydrationLevel::full))));
        QCOMPARE(row.currentTargetPath, target);
        QCOMPARE(row.cachedRelativePath, QString("A/"));
        QTRY_VERIFY_WITH_TIMEOUT(!validated.isEmpty(), 10000);
        QCOMPARE(validated.first().first().toLongLong(), rig.model->linkStatusLoadGeneration());
    }

    void anEmptyLibraryEndsAtOnce()
    {
        LinkStatusRig rig;
        rig.linkStatus->loadLinkStatus({}, {}, {}, {}, true);
        QCOMPARE(rig.state().linkStatusHydrationLevel, LinkStatusHydrationLevel::full);
        QVERIFY(!rig.state().isLoadingLinkStatus);
        QCOMPARE(rig.relink.events[0].second.value("file_count").toInt(), 0);
    }

    void aNewerLoadWinsOverAnOlderOne()
    {
        LinkStatusRig rig;
        const FCPMediaFile first = mediaFile(rig.library + "/Media/a.mov", 10, rig.media() + "/a.mov");
        const FCPMediaFile second = mediaFile(rig.library + "/Media/b.mov", 10, rig.media() + "/b.mov");
        QSignalSpy finished(rig.linkStatus.get(), &LinkStatusModel::linkStatusLoadFinished);
        {
            // With the pool held, the first load cannot finish before the
            // second one starts, however fast its workers are.
            GlobalPoolBlocker blocker;
            rig.linkStatus->loadLinkStatus({}, {first}, {}, {}, true);
            rig.linkStatus->loadLinkStatus({}, {second}, {}, {}, true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().at(0).toLongLong(), rig.model->linkStatusLoadGeneration());
        QCOMPARE(rig.state().linkStatusEntries.size(), 1);
        QCOMPARE(rig.state().linkStatusEntries[0].id, second.id);
    }
};

QTEST_GUILESS_MAIN(LinkStatusEntriesTest)
#include "tst_linkstatusentries.moc"
