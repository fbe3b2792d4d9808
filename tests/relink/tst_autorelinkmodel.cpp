#include "RelinkTesting.h"

#include "core/StandardizedPath.h"
#include "relink/RelinkVolumes.h"

#include <qcoro/qcorotask.h>
#include "storage/StorageUpdateEvent.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

FileLocation locationAt(const QString &volume, const QString &path, bool available = true)
{
    FileLocation l;
    l.volumeName = volume;
    l.absolutePath = path;
    l.isAvailable = available;
    return l;
}

LinkStatusEntry linkRow(const QString &name, LinkResolutionState state = LinkResolutionState::healthy,
                        bool original = false)
{
    LinkStatusEntry row;
    row.id = QUuid::createUuid();
    row.file.id = row.id;
    row.file.name = name;
    row.resolutionState = state;
    row.isOriginal = original;
    return row;
}

QStringList barNames(const QList<VolumeBarItem> &bars)
{
    QStringList names;
    for (const VolumeBarItem &bar : bars)
        names.append(bar.volumeName);
    return names;
}

QStringList rowNames(const QList<LinkStatusEntry> &rows)
{
    QStringList names;
    for (const LinkStatusEntry &row : rows)
        names.append(row.file.name);
    return names;
}

struct FieldSpy {
    QList<AutoRelinkField> fields;
    explicit FieldSpy(AutoRelinkViewModel &model)
    {
        QObject::connect(&model, &AutoRelinkViewModel::stateChanged, &model,
                         [this](AutoRelinkField field) { fields.append(field); });
    }
    bool saw(AutoRelinkField field) const { return fields.contains(field); }
};

} // namespace

class AutoRelinkModelTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- core ----

    void aNewModelShowsAnEmptyFixBrokenTab()
    {
        RelinkRig rig;
        const AutoRelinkViewState &state = rig.model->state();
        QCOMPARE(state.relinkMode, RelinkMode::fixBroken);
        QVERIFY(state.entries.isEmpty());
        QVERIFY(state.linkStatusEntries.isEmpty());
        QCOMPARE(state.cachedLinkStatusCounts, LinkStatusCounts{});
        QCOMPARE(state.relinkProgress, Progress{});
        QCOMPARE(relinkModeFromRawText("mediaChange"), std::optional(RelinkMode::mediaChange));
    }

    void theSameTabOrSearchAgainRecomputesNothing()
    {
        RelinkRig rig;
        rig.model->setSearchText("clip");
        FieldSpy spy(*rig.model);
        rig.model->setRelinkMode(RelinkMode::fixBroken);
        rig.model->setSearchText("clip");
        QVERIFY(!spy.saw(AutoRelinkField::cachedAllFilesDistribution));
        QVERIFY(!spy.saw(AutoRelinkField::cachedLinkStatusCounts));
        QVERIFY(!spy.saw(AutoRelinkField::cachedLinkStatusVolumeBarItems));
        rig.model->setRelinkMode(RelinkMode::linkStatus);
        QVERIFY(spy.saw(AutoRelinkField::cachedAllFilesDistribution));
    }

    void theLinkStatusRowsFeedTheFixBrokenTab()
    {
        RelinkRig rig;
        LinkStatusEntry reference = linkRow("ref.mov");
        reference.file.isMissingReference = true; // broken although its state says healthy
        const LinkStatusEntry original = linkRow("orig.mov", LinkResolutionState::missing, true);
        const LinkStatusEntry offline = linkRow("off.mov", LinkResolutionState::unmounted);
        const LinkStatusEntry fine = linkRow("fine.mov");
        const LinkStatusEntry gone = linkRow("gone.mov", LinkResolutionState::missing);
        const LinkStatusEntry odd = linkRow("odd.mov", LinkResolutionState::incompatible);
        rig.model->setLinkStatusEntries({reference, original, offline, fine, gone, odd});
        QVERIFY(rig.model->state().entries.isEmpty());
        rig.model->reloadBrokenFilesFromLinkStatus();
        QVERIFY(rig.waitForPublish());
        QSet<QUuid> ids;
        for (const RelinkEntry &entry : rig.model->state().entries)
            ids.insert(entry.id);
        QCOMPARE(ids, (QSet<QUuid>{reference.id, offline.id, gone.id, odd.id}));
        for (const RelinkEntry &entry : rig.model->state().entries)
            QCOMPARE(entry.isOfflineDrive, entry.id == offline.id);
    }

    void aStaleFixBrokenTabReloadsWhenShown()
    {
        RelinkRig rig;
        AutoRelinkViewModel &model = *rig.model;
        model.setRelinkMode(RelinkMode::linkStatus);
        model.markFixBrokenStale(); // no rows: nothing flagged
        QVERIFY(!model.fixBrokenNeedsReload());
        RelinkEntry row;
        row.id = QUuid::createUuid();
        model.setEntriesForTesting({row}, {});
        model.markFixBrokenStale();
        QVERIFY(model.fixBrokenNeedsReload());
        // No link-status rows to reload from: the flag clears, nothing loads.
        model.setRelinkMode(RelinkMode::fixBroken);
        QVERIFY(!model.fixBrokenNeedsReload());
        QVERIFY(!model.state().isSearching);
        QVERIFY(rig.events.isEmpty());
    }

    void indexAndFolderEventsMarkAPendingChange()
    {
        RelinkRig rig;
        emit rig.page2.foldersInvalidated({});
        rig.clock.advance(300ms);
        test::drainEvents();
        QVERIFY(!rig.model->state().hasPendingIndexChange);
        emit rig.page1.indexChanged("x");
        rig.clock.advance(299ms);
        test::drainEvents();
        QVERIFY(!rig.model->state().hasPendingIndexChange);
        rig.clock.advance(1ms);
        test::drainEvents();
        QVERIFY(rig.model->state().hasPendingIndexChange);
        rig.model->setHasPendingIndexChange(false);
        emit rig.page2.foldersInvalidated({"/Volumes/Media/A"});
        rig.clock.advance(300ms);
        test::drainEvents();
        QVERIFY(rig.model->state().hasPendingIndexChange);

        const int subscriptions = rig.model->subscriptionCount();
        rig.model->subscribeToIndexChanges();
        QCOMPARE(rig.model->subscriptionCount(), subscriptions);
    }

    void storageUpdatesOfThisLibraryOnlyRefreshMountStates_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("this library") << "/L/A.fcpbundle" << "/L/A.fcpbundle" << true;
        QTest::newRow("another library") << "/L/A.fcpbundle" << "/L/A2.fcpbundle" << false;
        QTest::newRow("no current library") << "" << "" << false;
    }
    void storageUpdatesOfThisLibraryOnlyRefreshMountStates()
    {
        QFETCH(QString, current);
        QFETCH(QString, key);
        QFETCH(bool, refreshes);
        RelinkRig rig;
        rig.model->currentLibraryPath = current;
        rig.model->setLinkStatusEntries({linkRow("a.mov")});
        FieldSpy spy(*rig.model);
        StorageUpdateEvent event;
        event.key = key;
        emit rig.page1.storageUpdated(event);
        rig.clock.advance(500ms);
        test::drainEvents();
        QCOMPARE(spy.saw(AutoRelinkField::cachedMountedVolumeNames), refreshes);
    }

    void sortPreferenceChangesResort()
    {
        RelinkRig rig;
        rig.model->setLinkStatusEntries({linkRow("b.mov"), linkRow("a.mov"), linkRow("c.mov")});
        rig.preferences.setMediaFileSortDirection(LibrarySortDirection::descending);
        QCOMPARE(rowNames(rig.model->state().linkStatusEntries), (QStringList{"c.mov", "b.mov", "a.mov"}));
        // A repeat of the current value re-sorts too.
        rig.model->setLinkStatusEntries({linkRow("b.mov"), linkRow("a.mov")});
        rig.preferences.setMediaFileSortDirection(LibrarySortDirection::descending);
        QCOMPARE(rowNames(rig.model->state().linkStatusEntries), (QStringList{"b.mov", "a.mov"}));
        rig.preferences.setMediaFileSortField(LibrarySortField::name);
        QCOMPARE(rowNames(rig.model->state().linkStatusEntries), (QStringList{"b.mov", "a.mov"}));
        rig.preferences.setMediaFileSortDirection(LibrarySortDirection::ascending);
        QCOMPARE(rowNames(rig.model->state().linkStatusEntries), (QStringList{"a.mov", "b.mov"}));
    }

    // ---- lists and counts ----

    void mediaChangeRows_data()
    {
        QTest::addColumn<QList<bool>>("available");
        QTest::addColumn<QList<int>>("recorded"); // -1: unknown, 0: missing, 1: exists
        QTest::addColumn<bool>("listed");
        QTest::newRow("three locations, two unavailable") << QList<bool>{true, false, false} << QList<int>{-1, -1, -1} << false;
        QTest::newRow("two available, one recorded missing") << QList<bool>{true, true} << QList<int>{1, 0} << false;
        QTest::newRow("two available, unknown to the map") << QList<bool>{true, true} << QList<int>{-1, -1} << true;
        QTest::newRow("one location") << QList<bool>{true} << QList<int>{1} << false;
    }
    void mediaChangeRows()
    {
        QFETCH(QList<bool>, available);
        QFETCH(QList<int>, recorded);
        QFETCH(bool, listed);
        LinkStatusEntry row = linkRow("a.mov");
        QHash<QString, bool> existence;
        for (int i = 0; i < available.size(); ++i) {
            const QString path = QString("/Volumes/M%1/./a.mov").arg(i);
            row.allLocations.append(locationAt(QString("M%1").arg(i), path, available[i]));
            if (recorded[i] >= 0)
                existence.insert(standardizedPath(path), recorded[i] == 1);
        }
        QCOMPARE(mediaChangeEntries({row}, existence).size(), listed ? 1 : 0);
        LinkStatusEntry unmounted = row;
        unmounted.resolutionState = LinkResolutionState::unmounted;
        QVERIFY(mediaChangeEntries({unmounted}, {}).isEmpty());
    }

    void originalsAndCounts()
    {
        LinkStatusEntry unavailable = linkRow("orig.mov", LinkResolutionState::healthy, true);
        unavailable.allLocations = {locationAt("A", "/Volumes/A/orig.mov", false)};
        LinkStatusEntry reference = linkRow("ref.mov");
        reference.file.isMissingReference = true;
        const QList<LinkStatusEntry> rows{unavailable, reference, linkRow("off.mov", LinkResolutionState::unmounted),
                                          linkRow("zzz.mov")};
        QCOMPARE(originalEntries(rows).size(), 1);
        QVERIFY(externalizeEntries(rows).isEmpty());
        QCOMPARE(computeLinkStatusCounts(rows, ""), (LinkStatusCounts{1, 1, 1, 1}));
        QCOMPARE(computeLinkStatusCounts(rows, " ZZZ\t"), (LinkStatusCounts{0, 1, 0, 0}));
        QCOMPARE(rowNames(tab1FilteredEntries(rows, {Tab1DisplayState::broken})), QStringList{"ref.mov"});
        QCOMPARE(tab1FilteredEntries(rows, {}).size(), 4); // no filter: every row, search aside
    }

    void externalizeSummaryAndBars()
    {
        LinkStatusEntry first = linkRow("a.mov", LinkResolutionState::healthy, true);
        first.allLocations = {locationAt("Beta", "/Volumes/Beta/a.mov"), locationAt("Zeta", "/Volumes/Zeta/a.mov")};
        first.currentLocationIndex = -1;
        first.selectedLocationIndex = 1;
        first.resolvedSizeBytes = 0;
        first.file.sizeBytes = -1; // counts 0 bytes
        LinkStatusEntry second = linkRow("b.mov", LinkResolutionState::healthy, true);
        second.allLocations = {locationAt("Zeta", "/Volumes/Zeta/b.mov"), locationAt("alpha", "/Volumes/alpha/b.mov")};
        second.selectedLocationIndex = 0;
        second.currentLocationIndex = -1;
        second.resolvedSizeBytes = 500;
        const QList<LinkStatusEntry> rows{first, second};
        const ExternalizeSummary summary = externalizeSummary(rows, rows, "");
        QCOMPARE(summary.count, 2);
        QCOMPARE(summary.bytes, 500);
        QCOMPARE(summary.originalBytes, 500);
        QCOMPARE(summary.volumes, (QList<ExternalizeVolumeCount>{{"Zeta", 2}}));
        const QList<VolumeBarItem> bars = externalizeVolumeBars(rows, "", {});
        QCOMPARE(barNames(bars), (QStringList{"Beta", "Zeta", "alpha"}));
        QCOMPARE(bars[0].selectedCount, 0); // a volume no row selected still shows
        QCOMPARE(bars[1].selectedCount, 2);
        QCOMPARE(bars[0].currentCount, 0);
    }

    void theAllFilesDistribution()
    {
        RelinkRig rig;
        AutoRelinkViewModel &model = *rig.model;
        RelinkEntry moved;
        moved.id = QUuid::createUuid();
        moved.brokenFile.name = "a.mov";
        moved.brokenFile.symlinkTarget = rig.media + "/Gone/a.mov";
        AlternativeCandidate onDrive;
        onDrive.id = QUuid::createUuid();
        onDrive.volumeName = "Drive";
        onDrive.path = rig.env.volumesFolder() + "/Drive/a.mov";
        onDrive.matchingMode = CandidateMatchingMode::normalizedName;
        moved.alternatives = {onDrive};
        moved.selectedAlternativeIndex = 0;
        RelinkEntry stays = moved;
        stays.id = QUuid::createUuid();
        stays.brokenFile.name = "b.mov";
        stays.selectedAlternativeIndex.reset();
        model.setEntriesForTesting({moved, stays}, {});
        model.refreshAllFilesDistribution();
        QList<VolumeDistributionItem> items = model.state().cachedAllFilesDistribution;
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].id(), QString("vol:Media"));
        QCOMPARE(items[0].currentCount, 2);
        QCOMPARE(items[0].projectedCount, 1);
        QCOMPARE(items[0].leavingCount, 1);
        QCOMPARE(items[1].id(), QString("vol:Drive"));
        QCOMPARE(items[1].projectedCount, 1);
        QVERIFY(items[1].isProjectionTarget);
        QCOMPARE(model.state().cachedDistributionDenom, 2);
        QCOMPARE(model.allFilesDistributionTotal(), 2);
        // The matched-only filter holds a normalized-name choice back.
        model.setFixBrokenMatchedOnly(true);
        QCOMPARE(model.state().cachedAllFilesDistribution.first().projectedCount, 2);

        LinkStatusEntry original = linkRow("o.mov", LinkResolutionState::healthy, true);
        LinkStatusEntry unknown = linkRow("u.mov", LinkResolutionState::missing);
        LinkStatusEntry healthy = linkRow("h.mov");
        healthy.currentVolumeName = "Media";
        model.setLinkStatusEntries({original, unknown, healthy});
        model.setRelinkMode(RelinkMode::linkStatus);
        items = model.state().cachedAllFilesDistribution;
        QStringList ids;
        for (const VolumeDistributionItem &item : items)
            ids.append(item.id());
        QCOMPARE(ids, (QStringList{"__libraryInternal__", "__unknown__", "vol:Media"}));
        QCOMPARE(items[0].originalCount, 1);
        QCOMPARE(items[1].brokenCount, 1);
        QCOMPARE(items[2].healthyCount, 1);
        QCOMPARE(model.allFilesDistributionTotal(), 3);
    }

    // ---- volume bars and validation ----

    void linkStatusBars()
    {
        RelinkRig rig;
        const QString volumes = rig.env.volumesFolder();
        LinkStatusEntry a = linkRow("a.mov");
        a.allLocations = {locationAt("Media", volumes + "/Media/a.mov"), locationAt("Media", volumes + "/Media 1/a.mov"),
                          locationAt("Zeta", volumes + "/Zeta/a.mov")};
        a.currentLocationIndex = 0;
        a.selectedLocationIndex = -1;
        LinkStatusEntry b = linkRow("b.mov");
        b.allLocations = {locationAt("Beta", volumes + "/Beta/b.mov"), locationAt("alpha", volumes + "/alpha/b.mov")};
        b.currentLocationIndex = 1;
        b.selectedLocationIndex = 0;
        b.currentVolumeName = "Only";
        const QList<VolumeBarItem> bars = linkStatusVolumeBars({a, b}, "  ", mountedVolumeNames());
        QCOMPARE(barNames(bars), (QStringList{"Beta", "Media", "Only", "Zeta", "alpha", "?"}));
        QVERIFY(bars[1].isAmbiguous);
        QCOMPARE(bars[1].currentCount, 1);
        QVERIFY(!bars[1].isOffline); // Media is mounted
        QVERIFY(bars[3].isOffline);  // Zeta is not
        QCOMPARE(bars[2], (VolumeBarItem{"Only", 0, 0, false, false, false, false}));
        QCOMPARE(bars[5].selectedCount, 1);
        QCOMPARE(bars[5].currentCount, 0);
        a.selectedLocationIndex = 2;
        QVERIFY(!barNames(linkStatusVolumeBars({a, b}, "", {})).contains("?"));
        QVERIFY(linkStatusVolumeBars({a, b}, "nothing", {}).isEmpty());
    }

    void mountStatesFollowTheVolumes()
    {
        RelinkRig rig;
        const QString drive = rig.env.makeVolume("Drive");
        rig.volumes.setVolume(drive, "Drive");
        LinkStatusEntry onDrive = linkRow("a.mov");
        onDrive.file.url = rig.media + "/Lib.fcpbundle/a.mov";
        onDrive.file.symlinkTarget = drive + "/a.mov";
        LinkStatusEntry missing = linkRow("b.mov", LinkResolutionState::missing);
        missing.file.url = rig.media + "/Lib.fcpbundle/b.mov";
        missing.file.symlinkTarget = "../b.mov"; // relative: on Media
        LinkStatusEntry original = linkRow("c.mov", LinkResolutionState::healthy, true);
        original.file.symlinkTarget = drive + "/c.mov";
        rig.model->setLinkStatusEntries({onDrive, missing, original});

        rig.volumes.setMounted(drive, false);
        rig.model->setLinkStatusFlags(true, false);
        rig.model->refreshLinkMountStates(); // loading: nothing changes
        QCOMPARE(rig.model->state().linkStatusEntries[0].resolutionState, LinkResolutionState::healthy);
        rig.model->setLinkStatusFlags(false, false);
        rig.model->refreshLinkMountStates();
        QCOMPARE(rig.model->state().linkStatusEntries[0].resolutionState, LinkResolutionState::unmounted);
        QCOMPARE(rig.model->state().linkStatusEntries[1].resolutionState, LinkResolutionState::missing);
        QCOMPARE(rig.model->state().linkStatusEntries[2].resolutionState, LinkResolutionState::healthy);
        QVERIFY(!rig.model->state().cachedMountedVolumeNames.contains("drive"));

        rig.volumes.setMounted(drive, true);
        emit rig.volumeEvents.volumeMounted(drive);
        rig.clock.advance(300ms);
        test::drainEvents();
        QCOMPARE(rig.model->state().linkStatusEntries[0].resolutionState, LinkResolutionState::healthy);
        QCOMPARE(rig.model->state().linkStatusEntries[1].resolutionState, LinkResolutionState::missing);
    }

    void validationSeedsAndRechecks()
    {
        RelinkRig rig;
        const QString root = rig.env.root() + "/A";
        const QString inside = writeMedia(root + "/B/x.mov", 1);
        const QString sibling = root + "/BC/x.mov";
        const QString seededMissing = root + "/seeded/missing.mov";
        const QString unmountedPath = root + "/stored/unmounted.mov";
        LinkStatusEntry row = linkRow("x.mov");
        row.allLocations = {locationAt("M", inside), locationAt("M", root + "/B"), locationAt("M", sibling),
                            locationAt("M", seededMissing), locationAt("M", unmountedPath)};
        rig.model->setLinkStatusEntries({row});
        rig.model->currentStoredFileExistence = QHash<QString, FileExistenceState>{
            {inside, FileExistenceState::missing}, // recheck asks again
            {seededMissing, FileExistenceState::healthy},
            {unmountedPath, FileExistenceState::unmounted},
            {root + "/stored/unknown.mov", FileExistenceState::unknown}};

        QSignalSpy done(rig.model.get(), &AutoRelinkViewModel::locationValidationFinished);
        rig.model->validateLinkStatusLocations(rig.model->linkStatusLoadGeneration(), {inside});
        QVERIFY(done.wait(5000));
        const QHash<QString, bool> &map = rig.model->state().locationExistenceMap;
        QCOMPARE(map.value(inside), true);          // tested, not seeded
        QCOMPARE(map.value(seededMissing), true);   // seeded, never tested
        QCOMPARE(map.value(sibling, true), false);  // tested: gone
        QVERIFY(!rig.model->currentStoredFileExistence->isEmpty());
        QVERIFY(map.contains(unmountedPath));       // tested, not seeded from "unmounted"
        QCOMPARE(map.value(unmountedPath), false);
        QVERIFY(!map.contains(root + "/stored/unknown.mov"));

        // A folder's analysis rechecks its own paths, not a sibling sharing its prefix.
        QFile::remove(inside);
        writeMedia(sibling, 1);
        rig.model->handleFolderAnalysisCompleted(root + "/B/");
        QVERIFY(done.wait(5000));
        QCOMPARE(rig.model->state().locationExistenceMap.value(inside), false);
        QCOMPARE(rig.model->state().locationExistenceMap.value(sibling), false); // not rechecked
    }
};

QTEST_GUILESS_MAIN(AutoRelinkModelTest)
#include "tst_autorelinkmodel.moc"
