// The process's services behind the subsystems' seams: after the start-up
// installation each seam reaches the real collaborator, over one temporary
// environment for the whole run (the services are process-wide).

#include "analysis/Phase3Launcher.h"
#include "bootstrap/SharedStartupRestoreServices.h"
#include "core/AnalysisOwner.h"
#include "core/StartupReadiness.h"
#include "fileops/MediaDeletionService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "model/TransferTesting.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "platform/SymbolicLink.h"
#include "relink/MediaIndexCache.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/TerminationFlush.h"
#include "support/AsyncWaits.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"
#include "wiring/FolderAnalysisWiring.h"
#include "wiring/RelinkAdapters.h"
#include "wiring/ScanningTreeRescan.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

using namespace rc;
using rc::test::await;

namespace {

const QByteArray kStoredList = QByteArrayLiteral("{\"version\":1,\"stand-in\":true}");

class ReadyForAnything final : public StartupReadinessView
{
public:
    bool isMainUIReady() const override { return true; }
    bool allowsDestructiveActions() const override { return true; }
};

class PartlyReady final : public StartupReadinessView
{
public:
    PartlyReady(bool mainUI, bool destructive) : m_mainUI(mainUI), m_destructive(destructive) {}
    bool isMainUIReady() const override { return m_mainUI; }
    bool allowsDestructiveActions() const override { return m_destructive; }

private:
    bool m_mainUI;
    bool m_destructive;
};

FolderAnalysisResult usingFile(const QString &path)
{
    MatchedFile matched;
    matched.id = QUuid::createUuid();
    matched.filePath = path;
    matched.fileName = QFileInfo(path).fileName();
    LibraryMatch match;
    match.id = QUuid::createUuid();
    match.libraryPath = QStringLiteral("/Libraries/Trip.fcpbundle");
    match.libraryName = QStringLiteral("Trip");
    match.matchedFiles = {matched};
    FolderAnalysisResult result;
    result.totalFiles = 1;
    result.usedFiles = 1;
    result.libraryMatches = {match};
    return result;
}

} // namespace

class TestApplicationServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_volumes = std::make_unique<test::FakeVolumeInfo>(m_env->volumesFolder());
        m_volumes->setVolume("/", "Macintosh HD");
        m_volumes->install();
        m_shoot = m_env->root() + QStringLiteral("/Shoot");
        m_used = test::TestEnvironment::writeFile(m_shoot + QStringLiteral("/used.mov"), 100);
        m_free = test::TestEnvironment::writeFile(m_shoot + QStringLiteral("/free.mov"), 200);
        QVERIFY(QDir().mkpath(m_env->storageFolder()));
        QFile list(m_env->storageFolder() + QStringLiteral("/media_folders.json"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(kStoredList);
        list.close();
        installApplicationServices();
        installApplicationServices(); // once only: nothing is installed twice
    }
    void cleanupTestCase()
    {
        installStartupReadinessView(nullptr);
        // The process-wide services outlive the test: their background work
        // ends before the temporary folder goes.
        QTRY_COMPARE(GlobalFileUsageManager::shared().backgroundTaskCount(), 0);
        QThreadPool::globalInstance()->waitForDone();
        MediaFoldersManager::shared().waitForPendingWrites();
        FolderAnalysisStorageManager::shared().waitForBackgroundWork();
        FCPLibraryStorageManager::shared().waitForWrites();
        FileDuplicationTracker::shared().waitForPendingWrites();
    }

    // The registry exists from the start; a quit before the restore read its
    // list must not write the empty one over the stored one.
    void aQuitBeforeTheRestoreKeepsTheStoredFolders()
    {
        TerminationFlush::shared().flushAll();
        QFile list(m_env->storageFolder() + QStringLiteral("/media_folders.json"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), kStoredList);
    }

    // Before the restore is through nothing goes, whatever the usage says:
    // the bootstrap's own view of the restore is installed and idle.
    void aDeletionWaitsForTheBootstrap()
    {
        QVERIFY(!destructiveActionsAllowed());
        MediaDeletionService service(applicationDeletionServices());
        const QStringList files{m_free};
        const auto result = await(service.deleteFiles(files, 0, true, false));
        QVERIFY(result.deletedURLs.isEmpty());
        QVERIFY(QFile::exists(m_free));
    }

    // With the restore through but the usage state not restored, every file
    // counts as in use: the deletion asks the real usage state.
    void aDeletionRefusesWhileTheUsageIsUnknown()
    {
        installStartupReadinessView(&m_ready);
        QVERIFY(!GlobalFileUsageManager::shared().isUsageKnown());
        MediaDeletionService service(applicationDeletionServices());
        const QStringList files{m_free};
        const auto result = await(service.deleteFiles(files, 0, true, false));
        QVERIFY(result.deletedURLs.isEmpty());
        QVERIFY(QFile::exists(m_free));
        QCOMPARE(service.splitByUsage(files).first, files);
    }

    // The bootstrap's usage steps are the usage manager's and the tracker's.
    void theBootstrapRestoresTheUsageState()
    {
        GlobalFileUsageManager &usage = GlobalFileUsageManager::shared();
        FolderAnalysisStorageManager::shared().saveAnalysis(m_shoot, QDateTime::currentDateTimeUtc(), usingFile(m_used));
        SharedStartupRestoreServices::shared().restoreUsageFromAnalysisCache();
        QVERIFY(usage.isInitialized());
        QVERIFY(usage.usedFilePaths().contains(m_used));
        QVERIFY(MediaFoldersManager::shared().usage().usageSnapshot().isEmpty());
        QTRY_VERIFY(usage.isUsageKnown());
        // What a scan reads to flag the used files of its tree.
        QVERIFY(MediaFoldersManager::shared().usage().usageSnapshot().usedFilePaths.contains(m_used));

        FileDuplicationTracker &tracker = FileDuplicationTracker::shared();
        const FileLocation place = *FileLocation::fromURL(m_shoot + QStringLiteral("/copy.mov"));
        tracker.recordLocation(FileIdentity{QStringLiteral("copy.mov"), 300}, place);
        QCOMPARE(tracker.locationsForKey(QStringLiteral("copy.mov"), 300).size(), 1);
        const QList<FileIdentity> identities{FileIdentity{QStringLiteral("copy.mov"), 300}};
        await(SharedStartupRestoreServices::shared().removeDuplicateIdentities(identities));
        QVERIFY(tracker.locationsForKey(QStringLiteral("copy.mov"), 300).isEmpty());
    }

    // Once the usage is known, a used file stays and a free one goes.
    void aDeletionFollowsTheKnownUsage()
    {
        QVERIFY(GlobalFileUsageManager::shared().isUsageKnown());
        MediaDeletionService service(applicationDeletionServices());
        const QStringList used{m_used};
        const auto refused = await(service.deleteFiles(used, 0, true, false));
        QCOMPARE(refused.inUseURLs, used);
        QVERIFY(QFile::exists(m_used));

        // A sibling sharing the used file's name start is not in use.
        const QString sibling = test::TestEnvironment::writeFile(m_shoot + QStringLiteral("/used.mov.bak"), 10);
        const QStringList free{m_free, sibling};
        const auto deleted = await(service.deleteFiles(free, 0, true, false));
        QVERIFY(deleted.inUseURLs.isEmpty());
        QCOMPARE(deleted.deletedURLs, free);
        QVERIFY(!QFile::exists(m_free));
        QVERIFY(!QFile::exists(sibling));
    }

    // With the usage known, a free file goes only once start-up is ready in
    // both respects: the folder lists are back and the whole restore is
    // through. Either one alone refuses.
    void aDeletionWaitsForTheWholeStartUp_data()
    {
        QTest::addColumn<bool>("mainUI");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("folder lists back, restore still running") << true << false << false;
        QTest::newRow("restore through, folder lists not back") << false << true << false;
        QTest::newRow("both") << true << true << true;
    }
    void aDeletionWaitsForTheWholeStartUp()
    {
        QFETCH(bool, mainUI);
        QFETCH(bool, destructive);
        QFETCH(bool, deleted);
        QVERIFY(GlobalFileUsageManager::shared().isUsageKnown());
        PartlyReady view(mainUI, destructive);
        installStartupReadinessView(&view);
        const QString file = test::TestEnvironment::writeFile(
            m_shoot + QStringLiteral("/ready %1%2.mov").arg(int(mainUI)).arg(int(destructive)), 10);
        MediaDeletionService service(applicationDeletionServices());
        const auto result = await(service.deleteFiles({file}, 0, true, false));
        installStartupReadinessView(&m_ready);
        QCOMPARE(result.deletedURLs, deleted ? QStringList{file} : QStringList());
        QCOMPARE(QFile::exists(file), !deleted);
    }

    // The rename of a repair run is the file operations' rename: the library
    // linking to the file follows it, and the duplicate tracker learns the
    // new place.
    void aRelinkRenameMigratesTheLibraries()
    {
        const QString drive = m_env->root() + QStringLiteral("/Drive");
        const QString old = test::TestEnvironment::writeFile(drive + QStringLiteral("/A001.mov"), 5000);
        const QString library = m_env->root() + QStringLiteral("/A.fcpbundle");
        const QString linkPath = library + QStringLiteral("/E/Original Media/A001.mov");
        QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
        QVERIFY(QFile::link(old, linkPath));
        StoredLibraryData record;
        record.symbolicLinkFiles = QList<FCPMediaFile>{test::linkFile(linkPath, 5000, old)};
        FCPLibraryStorageManager::shared().replaceAllLibraryData({{library, record}});

        AutoRelinkViewModel::Services services = applicationRelinkServices();
        const QString newName = QStringLiteral("Renamed.mov");
        const auto outcome = await(services.fileOperations.renameExternalFile(old, newName, 5000));
        QVERIFY(outcome.success);
        const QString renamed = drive + QStringLiteral("/Renamed.mov");
        QCOMPARE(outcome.path, renamed);
        QCOMPARE(platform::symbolicLinkDestination(linkPath), renamed);
        QCOMPARE(FCPLibraryStorageManager::shared().libraryData(library)->symbolicLinkFiles->first().symlinkTarget,
                 renamed);
        const QList<FileLocation> known = services.knownLocations->locationsFor(QStringLiteral("Renamed.mov"), 5000);
        QCOMPARE(known.size(), 1);
        QCOMPARE(known.first().absolutePath, renamed);
    }

    // The sizes a repair search expects are those the link size loader read.
    void aRelinkReadsTheLoadedLinkSizes()
    {
        const QString target = test::TestEnvironment::writeFile(m_env->root() + QStringLiteral("/Far/B.mov"), 1234);
        const QString linkPath = m_env->root() + QStringLiteral("/B.fcpbundle/Original Media/B.mov");
        QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
        QVERIFY(QFile::link(target, linkPath));
        const FCPMediaFile file = test::linkFile(linkPath, -1, target);
        SymlinkSizeLoader &loader = SymlinkSizeLoader::shared();
        QSignalSpy done(&loader, &SymlinkSizeLoader::batchLoadingCompleted);
        loader.loadSizes({file}, AnalysisOwner::page1);
        QVERIFY(done.wait(10000));
        const QUuid unknown = QUuid::createUuid();
        const AutoRelinkViewModel::Services services = applicationRelinkServices();
        QCOMPARE(services.loadedSizes({file.id, unknown}), (QHash<QUuid, qint64>{{file.id, 1234}}));
    }

    // A registered folder's scan, once complete, starts its Phase 3 through
    // the process's launcher, which ends with the folder analysed.
    void aScanCompletionLaunchesPhase3()
    {
        const QString folder = m_env->root() + QStringLiteral("/Rushes");
        test::TestEnvironment::writeFile(folder + QStringLiteral("/day1.mov"), 400);
        MediaFoldersManager &registry = MediaFoldersManager::shared();
        QSignalSpy finished(&applicationPhase3Launcher(), &Phase3Launcher::phase3Finished);
        const QString path = folder;
        const auto added = await(registry.addFolder(path));
        QVERIFY(added.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QCOMPARE(finished.first().first().value<QUuid>(), added->id);
        QCOMPARE(registry.folderAtPath(folder)->loadState, FolderLoadState::complete);
        // The scan told the duplicate tracker where its file lives.
        QTRY_VERIFY(!FileDuplicationTracker::shared().locationsForKey(QStringLiteral("day1.mov"), 400).isEmpty());
    }

    // Each accessibility refresh warms the relink's media index for the
    // state it published.
    void aRefreshWarmsTheMediaIndex()
    {
        MediaIndexCache &cache = MediaIndexCache::shared();
        MediaFoldersManager &registry = MediaFoldersManager::shared();
        const int builds = cache.buildsStarted();
        const quint64 before = registry.stateRevision();
        const MediaFolderScanning::FolderProgress noProgress;
        await(registry.scanning().refreshAccessibility(noProgress));
        QTRY_COMPARE(cache.buildsStarted(), builds + 1);
        // Built for the state the refresh published (later changes may have
        // moved the revision on since).
        QTRY_VERIFY(cache.cachedRevision().value_or(0) > before);
        QVERIFY(*cache.cachedRevision() <= registry.stateRevision());
    }

    // The process's page 2 model answers a file whose folder has no stored
    // analysis with the one-file analysis (announced on the bus), never
    // with the empty result that reads as "no media".
    void aFileWithoutAFolderRecordIsAnalysed()
    {
        const QString clip =
            test::TestEnvironment::writeFile(m_env->root() + QStringLiteral("/Loose/clip.mov"), 300);
        const ApplicationPageModels models = applicationPageModels();
        Page2ViewModel &page2 = *models.page2;
        QSignalSpy announced(&MediaFolderEventBus::shared(), &MediaFolderEventBus::fileAnalysisCompleted);
        QSignalSpy finished(&page2.analysis(), &Page2SelectionAnalysis::fileAnalysisFinished);
        MediaFile file;
        file.id = QUuid::createUuid();
        file.url = clip;
        file.name = QStringLiteral("clip.mov");
        file.sizeBytes = 300;
        page2.files().selectFile(file);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
        QCOMPARE(page2.selection().analysisResult().totalFiles, 1);
        QCOMPARE(page2.selection().analysisResult().usedFiles, 0);
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.last().first().toString(), clip);
    }

    // The analysis's single-file record is the scanning's own: its relative
    // path as the scans write it, nothing for a link.
    void theAnalysisRescanIsTheScanning()
    {
        ScanningTreeRescan rescan;
        const QString clip = m_shoot + QStringLiteral("/Day 2/clip.mov");
        test::TestEnvironment::writeFile(clip, 42);
        const std::optional<MediaFile> record = rescan.makeMediaFile(clip, m_shoot);
        QVERIFY(record);
        QCOMPARE(record->relativePath, QStringLiteral("/Day 2/clip.mov"));
        QCOMPARE(record->sizeBytes, qint64(42));
        const QString alias = m_shoot + QStringLiteral("/alias.mov");
        QVERIFY(QFile::link(clip, alias));
        QVERIFY(!rescan.makeMediaFile(alias, m_shoot));

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
        test::TestEnvironment::writeFile(m_shoot + QStringLiteral("/Day 3/new.mov"), 7);
        const QString root = m_shoot;
        const FolderTreeRescan::Changes changes = await(rescan.incrementalScanWithFallback(root, root, before));
        QStringList names;
        for (const MediaSubfolder &sub : changes.subfolders)
            names.append(sub.name);
        QVERIFY(names.contains(QStringLiteral("Day 3")));
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::FakeVolumeInfo> m_volumes;
    ReadyForAnything m_ready;
    QString m_shoot;
    QString m_used;
    QString m_free;
};

QTEST_GUILESS_MAIN(TestApplicationServices)
#include "tst_applicationservices.moc"
