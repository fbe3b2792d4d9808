// Forgetting the libraries under a folder: which records go, and what else
// is told about them.

#include "fileops/LibraryForgetting.h"
#include "storage/GlobalFileMetadataCache.h"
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
        FCPLibraryStorageManager store(clock);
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

        const auto removed = StorageFacade::removeLibrariesUnderFolder(folder, &store, &metadata, &tracker, &snapshots);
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
        QVERIFY(StorageFacade::removeLibrariesUnderFolder(env.root() + "/Empty", &store, &metadata, &tracker, &snapshots)
                    .isEmpty());
        QCOMPARE(trackerFolders, QStringList{env.root() + "/Empty"});
        test::drainEvents();
    }
};

QTEST_GUILESS_MAIN(TestLibraryForgetting)
#include "tst_libraryforgetting.moc"
