// Forgetting the libraries under a folder: which records go, and what else
// is told about them.

#include "fileops/LibraryForgetting.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QTest>

using namespace rc;

class TestLibraryForgetting : public QObject
{
    Q_OBJECT

private slots:
    void removesTheLibrariesUnderTheFolderOnly()
    {
        test::TestEnvironment env;
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        GlobalFileMetadataCache metadata(clock);
        const QString folder = env.root() + "/Event";
        store.replaceAllLibraryData({{folder + "/A.fcpbundle", {}},
                                     {folder + "/Sub/B.fcpbundle", {}},
                                     {env.root() + "/Event 2/C.fcpbundle", {}}});
        QStringList snapshotsRemoved, trackerFolders;
        LibrarySnapshotRemovers snapshots;
        snapshots.removers.append([&](const QString &library) { snapshotsRemoved << library; });
        snapshots.removers.append([&](const QString &library) { snapshotsRemoved << library; });
        DuplicateTrackerHooks tracker;
        tracker.removeLocationsUnderFolder = [&](QString folderPath) { trackerFolders << folderPath; };

        const auto removed = rc::removeLibrariesUnderFolder(folder, store, metadata, tracker, snapshots);
        QStringList keys;
        for (const auto &library : removed)
            keys << library.key;
        keys.sort();
        QCOMPARE(keys, (QStringList{folder + "/A.fcpbundle", folder + "/Sub/B.fcpbundle"}));
        QCOMPARE(snapshotsRemoved.size(), 4); // both stores, both libraries
        QVERIFY(store.libraryData(env.root() + "/Event 2/C.fcpbundle"));
        QCOMPARE(trackerFolders, QStringList{folder});

        // Nothing stored under the folder: still told to the tracker.
        trackerFolders.clear();
        QVERIFY(rc::removeLibrariesUnderFolder(env.root() + "/Empty", store, metadata, tracker, snapshots)
                    .isEmpty());
        QCOMPARE(trackerFolders, QStringList{env.root() + "/Empty"});
        test::drainEvents();
    }

    // With a keep, what the kept library owns under the folder stays: only
    // the removed libraries' own paths reach the duplicate locations and the
    // metadata cache. "B 2" beside B shares its name's start.
    void aKeptLibraryKeepsItsEntries()
    {
        test::TestEnvironment env;
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        GlobalFileMetadataCache metadata(clock);
        const QString folder = env.root() + "/Event";
        const QString kept = folder + "/A.fcpbundle", removed = folder + "/B.fcpbundle";
        const QString neighbour = folder + "/B.fcpbundle 2";
        store.replaceAllLibraryData({{kept, {}}, {removed, {}}});
        const QDateTime when(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
        for (const QString &library : {kept, removed, neighbour})
            metadata.storeMetadata(library + "/Original Media/clip.mov", 10, when, std::nullopt);
        QStringList snapshotsRemoved, trackerFolders;
        LibrarySnapshotRemovers snapshots;
        snapshots.removers.append([&](const QString &library) { snapshotsRemoved << library; });
        DuplicateTrackerHooks tracker;
        tracker.removeLocationsUnderFolder = [&](QString folderPath) { trackerFolders << folderPath; };

        const auto gone = rc::removeLibrariesUnderFolder(
            folder, store, metadata, tracker, snapshots,
            [&](const QString &key, const StoredLibraryData &) { return key == kept; });
        test::drainEvents();
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone.first().key, removed);
        QVERIFY(store.libraryData(kept));
        QCOMPARE(snapshotsRemoved, QStringList{removed});
        QCOMPARE(trackerFolders, QStringList{removed});
        const auto stored = [&](const QString &library) {
            return metadata.memoryRecord(GlobalFileMetadataCache::recordKey(library + "/Original Media/clip.mov"))
                .has_value();
        };
        QVERIFY(stored(kept));
        QVERIFY(!stored(removed));
        QVERIFY(stored(neighbour));
    }
};

QTEST_GUILESS_MAIN(TestLibraryForgetting)
#include "tst_libraryforgetting.moc"
