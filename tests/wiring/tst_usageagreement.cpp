// What a deletion trusts, asked four ways: the usage state's fileUsage, the
// single-file analysis (its libraries and duplicates), the stored folder
// analyses (used, reusable) and the media deletion (refused) agree on a used
// file, and on its unused neighbours, whether the libraries or the media
// folders were registered first. Each row builds its own process: stores,
// reverse index, usage state and analysis over one temporary storage and
// volumes folder.

#include "analysis/AnalysisEngine.h"
#include "analysis/FolderLibraryTracker.h"
#include "core/AnalysisTaskManager.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/MediaDeletionService.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolderEventBus.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"
#include "support/AsyncWaits.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "usage/GlobalFileUsageStorageManager.h"
#include "usage/UsageAnalysisState.h"
#include "wiring/UsageAdapters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using rc::test::await;

namespace {

enum class Order { librariesFirst, foldersFirst };
enum class Case {
    relativeLink,
    decomposedName,
    secondMount,
    copyElsewhere,
    linkedFolder,
    // The neighbours: a relative target with "./" and "../" pieces (used),
    // one that stays inside the bundle, one that leaves the link's volume,
    // a name that differs only in letter case (none of these three uses the
    // folder's file).
    dotPieces,
    insideBundle,
    leavesVolume,
    otherCase,
    linkedElsewhere, // a linked folder leading to another folder with the same name in it
};

class Registry final : public MediaFolderRegistryView
{
public:
    QList<MediaFolder> folders() const override { return list; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return {}; }
    QList<MediaFolder> list;
};

// A registered folder's tree as its scan records it: every file with its
// size and date, every folder with files as a subfolder.
MediaFile scannedFile(const QString &path, const QString &root)
{
    const QFileInfo info(path);
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = info.fileName();
    file.sizeBytes = info.size();
    file.relativePath = path.mid(root.size());
    file.modificationDate = info.lastModified().toUTC();
    return file;
}

MediaSubfolder scannedSubfolder(const QString &path, const QString &root)
{
    MediaSubfolder sub;
    sub.id = QUuid::createUuid();
    sub.url = path;
    sub.name = QFileInfo(path).fileName();
    sub.lastModificationDate = QFileInfo(path).lastModified().toUTC();
    const QDir dir(path);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        sub.files.append(scannedFile(path + u'/' + entry.fileName(), root));
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        sub.subfolders.append(scannedSubfolder(path + u'/' + entry.fileName(), root));
    sub.recalculateCachedCounts();
    return sub;
}

MediaFolder scannedFolder(const QString &root)
{
    const MediaSubfolder tree = scannedSubfolder(root, root);
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = root;
    folder.lastKnownPath = root;
    folder.files = tree.files;
    folder.subfolders = tree.subfolders;
    folder.recalculateCachedCounts();
    return folder;
}

FCPMediaFile libraryLink(const QString &linkPath, const QString &target, qint64 size)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = linkPath;
    file.name = QFileInfo(linkPath).fileName();
    file.sizeBytes = size;
    file.mediaType = MediaKind::video;
    file.isSymlink = true;
    file.symlinkTarget = target;
    return file;
}

// One process over one temporary environment: the stores, the reverse index,
// the usage state, the analysis and the deletion, wired as the application
// wires them.
class Process
{
public:
    Process()
        : volumes(env.volumesFolder()), profiler(clock), folderAnalyses(clock, profiler),
          libraries(clock, profiler), fileAnalyses(clock, [this] { return newestLibraryStamp(); }),
          duplicates(clock), tasks(clock), index(clock, libraries, folderAnalyses),
          usage(GlobalFileUsageManager::Services{clock, snapshots, folderAnalyses, libraries, &registry, &index,
                                                 nullptr, {}, {}}),
          tracker(clock), usageState(usage, tracker), deletionCheck(usage, {})
    {
        volumes.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        volumes.install();
        test::clearPathCachesNow();
        installMediaFolderRegistryView(&registry);
        // The first start: the per-file stores loaded (nothing saved yet), no
        // snapshot to restore, an index of no library.
        await(fileAnalyses.loadAsync());
        await(duplicates.loadAsync());
        await(index.buildIndexAsync({}));
        usage.applyCachedUsage(StoredGlobalFileUsage{}, true);
        settle();
    }
    ~Process()
    {
        settle();
        installMediaFolderRegistryView(nullptr);
        folderAnalyses.waitForBackgroundWork();
        fileAnalyses.waitForPendingWrites();
        duplicates.waitForPendingWrites();
        libraries.waitForWrites();
        index.waitForWrites();
        tracker.waitForPendingWrites();
        test::drainEvents();
        volumes.uninstall();
        test::clearPathCachesNow();
    }

    void settle()
    {
        test::drainEvents();
        QTRY_VERIFY_WITH_TIMEOUT(usage.backgroundTaskCount() == 0, 10000);
        test::drainEvents();
    }

    AnalysisServices services()
    {
        return AnalysisServices{clock, libraries, folderAnalyses, fileAnalyses, duplicates, tasks, bus,
                                &index, &usageState};
    }
    FolderLibraryTracker analysis()
    {
        return FolderLibraryTracker(services(), [this] { return registry.list; });
    }

    // A library is analysed and stored: its references enter the index, the
    // stored analyses of the folders holding its files follow, and the usage
    // state takes the index's paths, as the libraries page does.
    void registerLibrary(const QString &path, StoredLibraryData record)
    {
        record.storedAt = clock.now();
        libraries.saveLibraryData(path, record);
        await(index.updateIndex(path, record));
        await(index.updateAffectedFolders(path, record, std::nullopt));
        usage.refreshFromIndex();
        settle();
    }

    // A folder is registered and, its scan done, analysed (Phase 3): its
    // subfolders in a batch, then the folder itself; the usage state merges
    // what they use.
    void registerFolder(const QString &root)
    {
        const MediaFolder folder = scannedFolder(root);
        registry.list.append(folder);
        FolderLibraryTracker tracker = analysis();
        EngineInput in;
        in.folder = folder;
        QHash<QString, qint64> counts;
        collectAnalyzableSubfolderCounts(folder.subfolders, in.subfolderURLs, counts);
        in.libraries = await(libraries.loadAsync());
        in.storedAnalyses = folderAnalyses.makeSaveSnapshot();
        in.folderURL = root;
        IndexSnapshot snapshot{index.primaryIndex(), index.stableKeyIndex()};
        if (!snapshot.isEmpty())
            in.index = snapshot;
        in.librarySnapshot = LibrarySnapshotID::compute(in.libraries);
        EngineCallbacks cb;
        cb.onStep1Progress = [](double) -> QCoro::Task<> { co_return; };
        cb.onSubfolderCompleted = [](qint64) -> QCoro::Task<> { co_return; };
        cb.onBatchProgress = [](QString, double) -> QCoro::Task<> { co_return; };
        const SubfolderBatchResult result = await(runAnalysisEngine(tracker, in, cb, CancellationToken::none()));
        if (!result.usageResults.isEmpty())
            await(usageState.applyUsageBatch(result.usageResults));
        if (result.rootAnalysisResult && result.rootModDate) {
            folderAnalyses.saveAnalysis(root, *result.rootModDate, *result.rootAnalysisResult);
            usageState.updateUsedPaths(*result.rootAnalysisResult);
        }
        settle();
    }

    bool deletionRefuses(const QString &path)
    {
        MediaDeletionService::Services services;
        services.usage = &deletionCheck;
        services.store = &libraries;
        services.isMainUIReady = [] { return true; };
        MediaDeletionService deletion(services);
        const auto result = await(deletion.deleteFiles({path}, 0, true, false));
        return result.inUseURLs == QStringList{path} && result.deletedURLs.isEmpty() && QFileInfo::exists(path);
    }

    std::optional<QDateTime> newestLibraryStamp()
    {
        std::optional<QDateTime> newest;
        for (const StoredLibraryData &record : libraries.allLibraryData())
            if (!newest || record.storedAt > *newest)
                newest = record.storedAt;
        return newest;
    }

    test::TestEnvironment env;
    test::FakeVolumeInfo volumes;
    test::FakeClock clock;
    P2RestartProfiler profiler;
    FolderAnalysisStorageManager folderAnalyses;
    FCPLibraryStorageManager libraries;
    FileAnalysisStorageManager fileAnalyses;
    DuplicateFileStorageManager duplicates;
    AnalysisTaskManager tasks;
    MediaFolderEventBus bus;
    GlobalFileUsageStorageManager snapshots;
    Registry registry;
    CrossAnalysisService index;
    GlobalFileUsageManager usage;
    FileDuplicationTracker tracker;
    UsageAnalysisState usageState;
    UsageDeletionCheck deletionCheck;
};

// What one case puts on disk and registers, and what the answers must say.
struct Scene {
    QStringList folders;    // registered media folders
    QString libraryPath;
    StoredLibraryData library;
    QString subject;        // the file asked about, as its folder's scan names it
    QStringList duplicates; // the subject's copies in the registered folders
    bool used = true;
};

const QString kDecomposed = QStringLiteral("Cafe\u0301 Interview.mov");
const QString kComposed = QStringLiteral("Caf\u00e9 Interview.mov");

Scene makeScene(Process &p, Case c)
{
    Scene s;
    const QString root = p.env.root();
    s.libraryPath = root + QStringLiteral("/Libraries/Trip.fcpbundle");
    const QString originalMedia = s.libraryPath + QStringLiteral("/Day 1/Original Media/");
    switch (c) {
    case Case::relativeLink: {
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/A002.mov"), 4000);
        // From ".../Trip.fcpbundle/Day 1/Original Media" four folders up is
        // the environment's root.
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + QStringLiteral("A002.mov"), QStringLiteral("../../../../Rushes/Shoot/A002.mov"), 4000)};
        break;
    }
    case Case::decomposedName: {
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/") + kDecomposed, 4100);
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + kComposed, root + QStringLiteral("/Rushes/Shoot/") + kComposed, 4100)};
        break;
    }
    case Case::secondMount: {
        // The drive "Shuttle" mounted a second time: one folder, two mount
        // points (here the second one leads to the first).
        const QString volumes = p.env.volumesFolder();
        const QString first = volumes + QStringLiteral("/Shuttle");
        const QString second = volumes + QStringLiteral("/Shuttle-1");
        test::TestEnvironment::writeFile(first + QStringLiteral("/Day 1/Sub/B003.mov"), 4200);
        QFile::link(first, second);
        p.volumes.setVolume(first, QStringLiteral("Shuttle"));
        p.volumes.setVolume(second, QStringLiteral("Shuttle"));
        s.folders = {second};
        s.subject = second + QStringLiteral("/Day 1/Sub/B003.mov");
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + QStringLiteral("B003.mov"), first + QStringLiteral("/Day 1/Sub/B003.mov"), 4200)};
        break;
    }
    case Case::copyElsewhere: {
        s.folders = {root + QStringLiteral("/Rushes"), root + QStringLiteral("/Backup")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/C004.mov"), 4300);
        s.duplicates = {test::TestEnvironment::writeFile(root + QStringLiteral("/Backup/Card 1/C004.mov"), 4300)};
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + QStringLiteral("C004.mov"), s.subject, 4300)};
        break;
    }
    case Case::linkedFolder: {
        // The library reaches the scanned folder through a link to it.
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/L009.mov"), 4800);
        QFile::link(root + QStringLiteral("/Rushes/Shoot"), root + QStringLiteral("/Alias"));
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + QStringLiteral("L009.mov"), root + QStringLiteral("/Alias/L009.mov"), 4800)};
        break;
    }
    case Case::dotPieces: {
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/A005.mov"), 4400);
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{libraryLink(
            originalMedia + QStringLiteral("A005.mov"),
            QStringLiteral("./../.././../../Rushes/./Day/../Shoot/A005.mov"), 4400)};
        break;
    }
    case Case::insideBundle: {
        // "../Render Files/A006.mov" names a file of the bundle itself, not
        // the folder's file of that name.
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/A006.mov"), 4500);
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + QStringLiteral("A006.mov"), QStringLiteral("../Render Files/A006.mov"), 4500)};
        s.used = false;
        break;
    }
    case Case::leavesVolume: {
        // A library on "Shuttle" whose link climbs out of the volume: the
        // target is the volumes folder's "Rushes", not the volume's own.
        const QString shuttle = p.env.volumesFolder() + QStringLiteral("/Shuttle");
        p.volumes.setVolume(shuttle, QStringLiteral("Shuttle"));
        s.libraryPath = shuttle + QStringLiteral("/Trip.fcpbundle");
        s.folders = {shuttle + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(shuttle + QStringLiteral("/Rushes/A007.mov"), 4600);
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(s.libraryPath + QStringLiteral("/Day 1/Original Media/A007.mov"),
                        QStringLiteral("../../../../Rushes/A007.mov"), 4600)};
        s.used = false;
        break;
    }
    case Case::linkedElsewhere: {
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/L010.mov"), 4900);
        test::TestEnvironment::writeFile(root + QStringLiteral("/Other/L010.mov"), 4900);
        QFile::link(root + QStringLiteral("/Other"), root + QStringLiteral("/Alias"));
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryLink(originalMedia + QStringLiteral("L010.mov"), root + QStringLiteral("/Alias/L010.mov"), 4900)};
        s.used = false;
        break;
    }
    case Case::otherCase: {
        s.folders = {root + QStringLiteral("/Rushes")};
        s.subject = test::TestEnvironment::writeFile(root + QStringLiteral("/Rushes/Shoot/A008.mov"), 4700);
        s.library.symbolicLinkFiles = QList<FCPMediaFile>{libraryLink(
            originalMedia + QStringLiteral("a008.mov"), root + QStringLiteral("/Rushes/Shoot/a008.mov"), 4700)};
        s.used = false;
        break;
    }
    }
    return s;
}

QStringList duplicatePaths(const FolderAnalysisResult &result)
{
    QStringList paths;
    for (const DuplicateFileInfo &dup : result.duplicateFiles.value_or(QList<DuplicateFileInfo>()))
        paths.append(dup.url);
    return paths;
}

QStringList libraryPaths(const FolderAnalysisResult &result)
{
    QStringList paths;
    for (const LibraryMatch &match : result.libraryMatches)
        paths.append(match.libraryPath);
    return paths;
}

} // namespace

Q_DECLARE_METATYPE(Order)
Q_DECLARE_METATYPE(Case)

class TestUsageAgreement : public QObject
{
    Q_OBJECT

private slots:
    void everyAnswerAgreesInEitherOrder_data()
    {
        QTest::addColumn<Order>("order");
        QTest::addColumn<Case>("scene");
        const QList<std::pair<const char *, Order>> orders{{"libraries first", Order::librariesFirst},
                                                           {"folders first", Order::foldersFirst}};
        const QList<std::pair<const char *, Case>> cases{
            {"relative link", Case::relativeLink},
            {"decomposed name behind a composed link", Case::decomposedName},
            {"subfolder of a second mount point", Case::secondMount},
            {"copy in another registered folder", Case::copyElsewhere},
            {"link through a linked folder", Case::linkedFolder},
            {"relative link with ./ and ../ pieces", Case::dotPieces},
            {"relative link inside the bundle", Case::insideBundle},
            {"relative link leaving the volume", Case::leavesVolume},
            {"name differing only in case", Case::otherCase},
            {"linked folder leading elsewhere", Case::linkedElsewhere}};
        for (const auto &[caseName, scene] : cases)
            for (const auto &[orderName, order] : orders)
                QTest::addRow("%s, %s", caseName, orderName) << order << scene;
    }
    void everyAnswerAgreesInEitherOrder()
    {
        QFETCH(Order, order);
        QFETCH(Case, scene);
        Process p;
        const Scene s = makeScene(p, scene);
        // A neighbour of the subject's folder whose name begins like it.
        const QString holder = QFileInfo(s.subject).path();
        const QString neighbour = holder + QStringLiteral(" 2");
        test::TestEnvironment::writeFile(neighbour + QStringLiteral("/N001.mov"), 1234);
        const auto registerFolders = [&] {
            for (const QString &folder : s.folders)
                p.registerFolder(folder);
        };
        if (order == Order::librariesFirst) {
            p.registerLibrary(s.libraryPath, s.library);
            registerFolders();
        } else {
            registerFolders();
            p.registerLibrary(s.libraryPath, s.library);
        }
        QVERIFY(p.usage.isUsageKnown());
        const bool used = s.used;

        QCOMPARE(p.usage.fileUsage(s.subject), std::optional<bool>(used));
        // The folder holding a used file answers used to page 2's query in
        // this session, not only after a restart; its neighbour stays grey.
        if (used)
            QVERIFY(p.usage.isFolderUsed(holder));
        QVERIFY(!p.usage.isFolderUsed(neighbour));
        QCOMPARE(p.usage.folderColors().value(neighbour, UsageColor::gray), UsageColor::gray);

        const SingleFileAnalysis::FileAnswer answer = await(p.analysis().fileAnalysis().analyzeFile(s.subject));
        QCOMPARE(answer.result.usedFiles, used ? 1 : 0);
        QCOMPARE(libraryPaths(answer.result), used ? QStringList{s.libraryPath} : QStringList());
        QCOMPARE(duplicatePaths(answer.result), s.duplicates);

        // Every stored analysis on the way from the file up to its registered
        // folder says the same: used (and so not reusable), or not used.
        const QString &registered = *std::find_if(s.folders.cbegin(), s.folders.cend(), [&](const QString &f) {
            return s.subject.startsWith(f + u'/');
        });
        for (QString dir = QFileInfo(s.subject).path(); dir.size() >= registered.size(); dir = QFileInfo(dir).path()) {
            const std::optional<StoredFolderAnalysis> stored = p.folderAnalyses.getFromMemory(dir, true);
            QVERIFY2(stored, qPrintable(dir));
            const FolderAnalysisResult &result = stored->analysisResult;
            QVERIFY2(allMatchedFilePaths(result.libraryMatches).contains(s.subject) == used, qPrintable(dir));
            QVERIFY2((result.usedFiles >= 1) == used, qPrintable(dir));
            if (used)
                QVERIFY2(!result.reusableFilePaths.contains(s.subject), qPrintable(dir));
        }

        // A copy no library uses stands in for the used file: reusable in its
        // own folder's stored analysis, whichever side came first.
        for (const QString &copy : s.duplicates) {
            QCOMPARE(p.usage.fileUsage(copy), std::optional<bool>(false));
            const std::optional<StoredFolderAnalysis> stored =
                p.folderAnalyses.getFromMemory(QFileInfo(copy).path(), true);
            QVERIFY(stored);
            QVERIFY(stored->analysisResult.reusableFilePaths.contains(copy));
        }

        QCOMPARE(p.deletionRefuses(s.subject), used);
    }
};

QTEST_GUILESS_MAIN(TestUsageAgreement)
#include "tst_usageagreement.moc"
