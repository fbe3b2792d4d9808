#include "mediafolders/RegistryRestore.h"

#include "core/Localizable.h"
#include "core/EventLoopTurn.h"
#include "core/Log.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderListStore.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace rc {
namespace {

const QString kDoneMessage = QStringLiteral("미디어 폴더 복원 완료");

QCoro::Task<> report(const MediaFoldersManager::LightRestoreProgress &progress, const QString &message,
                     const QString &detail, double fraction)
{
    if (!progress)
        co_return;
    // Named, not temporaries of the co_await expression (GCC 12 may destroy
    // those twice).
    const QString messageText = localized(message);
    const QString detailText = localized(detail);
    co_await progress(messageText, detailText, fraction);
}

} // namespace

RegistryRestore::RegistryRestore(MediaFoldersManager &registry) : m_registry(registry) {}

void RegistryRestore::cancel()
{
    m_lightToken.cancel();
    m_fullToken.cancel();
}

// ---- the folder list ---------------------------------------------------------------

QCoro::Task<> RegistryRestore::loadFolders()
{
    // Once read, the list in memory is newer than the file (a folder added
    // since may not be saved yet): it is never read over again.
    if (m_registry.didLoadFoldersStorage())
        co_return;
    if (m_loadingFolders) {
        co_await qCoro(this, &RegistryRestore::foldersLoaded);
        co_return;
    }
    m_loadingFolders = true;
    QPointer<MediaFoldersManager> registry(&m_registry);
    const QString path = m_registry.listStore().listPath();
    QFuture<MediaFolderListStore::ReadResult> reading =
        QtConcurrent::run([path] { return MediaFolderListStore::readFolderList(path); });
    const MediaFolderListStore::ReadResult read = co_await reading;
    if (!registry)
        co_return;
    m_loadingFolders = false;
    // The file itself is left as it is; whatever could not be used of it is
    // moved aside before the next save replaces it.
    m_registry.listStore().applyRead(read);
    // Folders already in the list were put there before it was read; they
    // follow the stored ones rather than replace them.
    QList<MediaFolder> folders = read.folders;
    for (const MediaFolder &folder : m_registry.folderList()) {
        if (indexOfFolder(folders, folder.id) < 0)
            folders.append(folder);
    }
    m_registry.setFolders(std::move(folders));
    m_registry.setDidLoadFoldersStorage();
    m_registry.incrementStateRevision();
    emit foldersLoaded();
}

// ---- light restore --------------------------------------------------------------------

QCoro::Task<> RegistryRestore::restoreLightweight(MediaFoldersManager::LightRestoreProgress progress)
{
    // Every step may outlive the registry: it owns this object, and it is
    // checked after each suspension before anything of it is touched.
    QPointer<MediaFoldersManager> registry(&m_registry);
    if (m_registry.didBootstrapLoad()) {
        co_await report(progress, kDoneMessage, kDoneMessage, 1.0);
        co_return;
    }
    if (m_lightRunning) {
        co_await qCoro(this, &RegistryRestore::lightRestoreEnded);
        if (registry)
            co_await report(progress, kDoneMessage, kDoneMessage, 1.0);
        co_return;
    }
    m_lightRunning = true;
    m_lightToken = CancellationToken();
    co_await runLightRestore(std::move(progress), m_lightToken);
    if (!registry)
        co_return;
    m_lightRunning = false;
    emit lightRestoreEnded();
}

QCoro::Task<> RegistryRestore::runLightRestore(MediaFoldersManager::LightRestoreProgress progress,
                                               CancellationToken token)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    const auto stopped = [&registry, &token] { return !registry || token.isCancelled(); };
    co_await report(progress, QStringLiteral("미디어 폴더 저장소 로드 중..."), QStringLiteral("미디어 폴더 저장소 로드"),
                    0.15);
    if (stopped())
        co_return;
    co_await loadFolders();
    if (stopped())
        co_return;
    co_await report(progress, QStringLiteral("미디어 폴더 상태 복원 중..."),
                    QStringLiteral("UI 상태 + 캐시 인덱스 병렬 로드"), 0.5);
    if (stopped())
        co_return;
    // Both start here and run side by side; neither needs the other.
    QCoro::Task<> checkpoints = m_registry.loadCheckpoints();
    QCoro::Task<> subfolderCache = m_registry.cachedSubfolderAnalysis();
    co_await checkpoints;
    co_await subfolderCache;
    if (stopped())
        co_return;
    co_await report(progress, kDoneMessage, QStringLiteral("미디어 폴더 경량 복원 완료"), 1.0);
    if (registry)
        m_registry.setDidBootstrapLoad();
}

// ---- full restore ---------------------------------------------------------------------

QCoro::Task<> RegistryRestore::restoreFull(MediaFoldersManager::FolderProgress progress)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    if (m_fullRunning) {
        co_await qCoro(this, &RegistryRestore::fullRestoreEnded);
        if (!registry || !progress)
            co_return;
        const QList<MediaFolder> folders = m_registry.folderList();
        for (const MediaFolder &folder : folders) {
            if (folder.isAccessible && !folder.isOffline)
                co_await progress(folder.id, 1.0);
        }
        co_return;
    }
    if (m_registry.isFolderStructureRestored())
        co_return;
    m_fullRunning = true;
    m_fullToken = CancellationToken();
    co_await runFullRestore(std::move(progress), m_fullToken);
    if (!registry)
        co_return;
    m_fullRunning = false;
    emit fullRestoreEnded();
}

QCoro::Task<> RegistryRestore::runFullRestore(MediaFoldersManager::FolderProgress progress, CancellationToken token)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    const auto stopped = [&registry, &token] { return !registry || token.isCancelled(); };
    // The services outlive the registry; only the registry's own state must
    // not be touched once it is gone.
    const MediaFoldersManager::Services services = m_registry.services();
    P2RestartProfiler &profiler = services.profiler;
    const qint64 startMs = services.clock.monotonicMs();
    const qsizetype folderCount = m_registry.folderList().size();
    profiler.begin(QStringLiteral("restore"), {{QStringLiteral("folderCount"), QString::number(folderCount)}});
    logLine(QStringLiteral("🔄 [Restore] 시작: ") + QString::number(folderCount) + QStringLiteral("개 폴더"));

    profiler.begin(QStringLiteral("restore.step4.loadStructures"));
    QList<QUuid> ids;
    for (const MediaFolder &folder : m_registry.folderList())
        ids.append(folder.id);
    // A named callback, not a temporary of the co_await expression (GCC 12
    // may destroy those twice).
    const MediaFoldersManager::StructureProgress structureProgress = [&ids, &progress](qint64 loaded,
                                                                                       qint64 total) -> QCoro::Task<> {
        if (total < 1 || !progress)
            co_return;
        const qsizetype count = std::min<qsizetype>(loaded, ids.size());
        for (qsizetype i = 0; i < count; ++i)
            co_await progress(ids.at(i), 0.5);
    };
    co_await loadFolderStructuresAsync(structureProgress);
    profiler.end(QStringLiteral("restore.step4.loadStructures"));
    if (stopped())
        co_return;

    profiler.begin(QStringLiteral("restore.step4b.ensureAnalysisStoragePreload"));
    co_await services.folderAnalyses.preloadStorageAsync();
    profiler.end(QStringLiteral("restore.step4b.ensureAnalysisStoragePreload"));
    if (stopped())
        co_return;

    profiler.begin(QStringLiteral("restore.step5.refreshAccessibility"));
    co_await m_registry.scanning().refreshAccessibility(progress);
    profiler.end(QStringLiteral("restore.step5.refreshAccessibility"));
    if (stopped())
        co_return;

    m_registry.setFolderStructureRestored();
    m_registry.saveAsync();
    if (!m_registry.didResumeCheckpointAfterRestore()) {
        m_registry.setDidResumeCheckpointAfterRestore();
        m_registry.resumeUnfinishedFolders();
    }
    profiler.mark(QStringLiteral("restore.step7.backgroundAnalysis.launched"));
    m_registry.launchBackgroundAnalysis(token); // not awaited: the restore ends without it

    co_await m_registry.usage().handleStructureRestoreCompleted();
    logLine(QStringLiteral("🔄 [Restore] 전체 완료: [") + QString::number(services.clock.monotonicMs() - startMs)
            + QStringLiteral("ms]"));
    profiler.end(QStringLiteral("restore"));
    profiler.flush();
}

// ---- step 4: the trees from the structure store -------------------------------------

QCoro::Task<> RegistryRestore::loadFolderStructuresAsync(MediaFoldersManager::StructureProgress progress)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    if (m_registry.folderList().isEmpty()) {
        m_registry.setScanComplete();
        m_registry.incrementStateRevision();
        co_await progress(1, 1);
        co_return;
    }
    const qint64 total = m_registry.folderList().size();
    co_await progress(0, total);
    if (!registry)
        co_return;

    MediaFolderStructureStorageManager &structures = m_registry.services().structures;
    QList<QUuid> ids;
    for (const MediaFolder &folder : m_registry.folderList())
        ids.append(folder.id);
    co_await structures.loadAllInBackground(ids);
    if (!registry)
        co_return;

    QList<CachedStructureAtIndex> pairs;
    QHash<qint64, QUuid> idAtIndex;
    const QList<MediaFolder> folders = m_registry.folderList();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (auto cached = structures.loadStructure(folders.at(i).id)) {
            pairs.append({i, std::move(*cached)});
            idAtIndex.insert(i, folders.at(i).id);
        }
    }
    if (pairs.isEmpty()) {
        m_registry.restoreSubfolderCache();
        m_registry.incrementStateRevision();
        co_await progress(total, total);
        logLine(QStringLiteral("✅ [loadFolderStructuresAsync] 캐시된 폴더 없음, 스킵"));
        co_return;
    }
    // Small folders first: they appear at once while large ones are applied.
    std::stable_sort(pairs.begin(), pairs.end(), [](const CachedStructureAtIndex &a, const CachedStructureAtIndex &b) {
        return a.cached.files.size() < b.cached.files.size();
    });
    QFuture<QList<RebuiltTree>> rebuilding = QtConcurrent::run([pairs] { return rebuildTreesFromCache(pairs); });
    const QList<RebuiltTree> rebuilt = co_await rebuilding;
    if (!registry)
        co_return;

    for (const RebuiltTree &tree : rebuilt) {
        // A folder removed (or moved) while the trees were rebuilt gets none,
        // and neither does whatever took its place.
        const qsizetype index = tree.index;
        if (index < m_registry.folderList().size() && m_registry.folderList().at(index).id == idAtIndex.value(index)) {
            m_registry.updateFolderAt(index, [&tree](MediaFolder &folder) {
                folder.subfolders = tree.subs;
                folder.files = tree.files;
                folder.isScanComplete = true;
                folder.isFullyLoaded = true;
                folder.loadingProgress = 1.0;
                folder.loadState = FolderLoadState::complete;
                folder.updateCachedCountsFromSubfolders();
                folder.scannedFileCount = folder.cachedTotalFileCount;
                folder.estimatedFileCount = folder.cachedTotalFileCount;
            });
        }
        // One turn of the event loop, so that page 2 draws what is restored.
        QCoro::Task<> turn = eventLoopTurn();
        co_await turn;
        if (!registry)
            co_return;
    }
    m_registry.restoreSubfolderCache();
    m_registry.incrementStateRevision();
    m_registry.announceFoldersChanged();
    co_await progress(total, total);
}

} // namespace rc
