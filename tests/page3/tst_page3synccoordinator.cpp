// After a file operation the registered folders follow, through the real
// registry, folder analyses, index and duplicate tracker: a copy joins the
// tree of the folder it landed in (and the registry's revision, which the
// relinking's media index is keyed by, moves), and a folder whose file a
// library now links says that library uses it. A saved library record's
// follow-up places its files through the coordinator.

#include "analysis/AnalysisTesting.h"
#include "analysis/FolderAnalysisOperations.h"
#include "crossindex/CrossAnalysisService.h"
#include "model/CollectFiles.h"
#include "pages/management/Page3SyncCoordinator.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "support/LogCapture.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/LibraryRecordFollowUp.h"

#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

struct SyncRun : Phase3TestRun {
    SyncRun()
    {
        installMediaFolderRegistryView(registry.get());
        await(index.buildIndexAsync({}));
    }
    ~SyncRun()
    {
        drainEvents();
        installMediaFolderRegistryView(nullptr);
        duplicates.waitForPendingWrites();
        index.waitForWrites();
    }
    // A registered folder with its files scanned and its analysis stored
    // (no library uses any of them).
    MediaFolder registerFolder(const QString &name, const QStringList &files)
    {
        const QString root = env.makeFolder(name, files);
        MediaFolder folder = folderValue(root);
        for (const QString &file : files)
            folder.files.append(sizedFile(root, file, QFileInfo(root + u'/' + file).size()));
        folder.recalculateCachedCounts();
        QList<MediaFolder> all = registry->folderList();
        all.append(folder);
        registry->setFolders(all);
        FolderAnalysisResult stored;
        stored.totalFiles = files.size();
        stores.folderAnalyses.saveAnalysis(root, clock.now(), stored);
        return folder;
    }
    QStringList treeNames(const QUuid &id) const
    {
        QStringList names;
        for (const MediaFile &file : allFilesOf(folder(id)))
            names.append(file.name);
        names.sort();
        return names;
    }
    QStringList usedIn(const QString &folderURL)
    {
        const std::optional<StoredFolderAnalysis> stored = stores.folderAnalyses.getFromMemory(folderURL, true);
        return stored ? usedPathsOf(stored->analysisResult) : QStringList{QStringLiteral("no analysis")};
    }

    CrossAnalysisService index{clock, more.libraries, stores.folderAnalyses};
    FileDuplicationTracker duplicates{clock};
    Page3SnapshotStorageManager page3Snapshots{clock};
    AutoRelinkSnapshotStorageManager relinkSnapshots{clock};
    LibraryEventBus page1Events;
    FolderAnalysisOperations operations{services(), *registry, *launcher, stores.metadataCache};
    Page3SyncCoordinator sync{Page3SyncCoordinator::Services{*registry, operations, duplicates, index, page3Snapshots,
                                                             relinkSnapshots, page1Events, stores.bus}};
    LibraryRecordFollowUp followUp{{index, sync, stores.bus}};
};

} // namespace

class TestPage3SyncCoordinator : public QObject
{
    Q_OBJECT

private slots:
    // An externalize, a media change, a transfer or a relink saves a record
    // whose links reach a file in a registered folder: the file lands there
    // (or was there before), the index takes the record and the folder's
    // analysis names the library, each once; page 2 hears of the folder
    // once. Its neighbour sharing the name's start is left as it was.
    void aSavedRecordIsFollowedOnceThroughEachStep_data()
    {
        QTest::addColumn<bool>("arrives");
        QTest::newRow("its link's target arrives") << true;
        QTest::newRow("its link's target was in the tree") << false;
    }
    void aSavedRecordIsFollowedOnceThroughEachStep()
    {
        QFETCH(bool, arrives);
        SyncRun run;
        const MediaFolder harbour = run.registerFolder("Harbour Clips", arrives ? QStringList{"old.mov"}
                                                                                : QStringList{"boat.mov", "old.mov"});
        const MediaFolder neighbour = run.registerFolder("Harbour Clips 2", {"boat.mov"});
        const QString root = *harbour.resolvedURL;
        const QString target = arrives ? TestEnvironment::writeFile(root + "/boat.mov", 64) : root + "/boat.mov";
        const QString library = run.media("Trip.fcpbundle");
        const FCPMediaFile original = libraryFile(library + "/Day/Original Media/boat.mov", 64);
        const StoredLibraryData before = libraryRecord({original});
        const StoredLibraryData after =
            libraryRecord({}, {libraryLink(library + "/Day/Original Media/boat.mov", target, 64)});
        run.setLibraries({{library, after}});
        const quint64 revision = run.registry->stateRevision();
        LogCapture log;
        QSignalSpy invalidated(&run.stores.bus, &MediaFolderEventBus::foldersInvalidated);
        QSignalSpy refreshed(&run.stores.bus, &MediaFolderEventBus::folderNeedsRefresh);

        const QStringList changed =
            await(run.followUp.follow(library, after, before, arrives ? QStringList{target} : QStringList{}));

        QCOMPARE(changed, QStringList{root});
        QCOMPARE(run.treeNames(harbour.id), QStringList({"boat.mov", "old.mov"}));
        QCOMPARE(run.usedIn(root), QStringList{target});
        QCOMPARE(run.usedIn(*neighbour.resolvedURL), QStringList());
        QCOMPARE(run.treeNames(neighbour.id), QStringList{"boat.mov"});
        QCOMPARE(log.linesContaining("[CrossAnalysis] 인덱스 갱신").size(), 1);
        QCOMPARE(log.linesContaining("[CrossAnalysis] ").filter("루트폴더").size(), 1);
        QStringList announced;
        for (const QList<QVariant> &emitted : std::as_const(invalidated))
            announced.append(emitted.first().toStringList());
        QCOMPARE(announced, QStringList{root});
        QCOMPARE(refreshed.size(), arrives ? 1 : 0);
        if (arrives) {
            QCOMPARE(refreshed.first().first().toUuid(), harbour.id);
            run.clock.advance(std::chrono::milliseconds(500));
            QTRY_VERIFY(run.registry->stateRevision() > revision);
        }
    }

    // A copy or a move between external folders that no library links to:
    // the copy joins its folder's tree, the moved source leaves its own, and
    // the revision moves; a folder outside the registry changes nothing.
    void aMoveBetweenFoldersReachesTheirTrees_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("into"); // the folder the copy lands in
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("destination");
        QTest::newRow("copy into a registered folder") << false << "Drop" << QStringList({"a.mov", "keep.mov"})
                                                       << QStringList({"a.mov", "b.mov"});
        QTest::newRow("move into a registered folder") << true << "Drop" << QStringList({"keep.mov"})
                                                       << QStringList({"a.mov", "b.mov"});
        QTest::newRow("move into an unregistered folder") << true << "Elsewhere" << QStringList({"keep.mov"})
                                                          << QStringList({"b.mov"});
    }
    void aMoveBetweenFoldersReachesTheirTrees()
    {
        QFETCH(bool, move);
        QFETCH(QString, into);
        QFETCH(QStringList, source);
        QFETCH(QStringList, destination);
        SyncRun run;
        const MediaFolder from = run.registerFolder("Cards", {"a.mov", "keep.mov"});
        const MediaFolder to = run.registerFolder("Drop", {"b.mov"});
        const QString moved = *from.resolvedURL + "/a.mov";
        const QString landed = TestEnvironment::writeFile(run.media(into + "/a.mov"), 16);
        if (move)
            QVERIFY(QFile::remove(moved));
        const quint64 revision = run.registry->stateRevision();

        await(run.sync.syncMovedFiles({landed}, move ? QStringList{moved} : QStringList()));

        QCOMPARE(run.treeNames(from.id), source);
        QCOMPARE(run.treeNames(to.id), destination);
        run.clock.advance(std::chrono::milliseconds(500));
        QTRY_VERIFY(run.registry->stateRevision() > revision);
    }
};

QTEST_GUILESS_MAIN(TestPage3SyncCoordinator)
#include "tst_page3synccoordinator.moc"
