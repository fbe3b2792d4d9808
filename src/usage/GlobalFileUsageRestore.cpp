// How the usage state comes into being after a start: from the snapshot when
// it still fits, seeded from a stale one, from the stored folder analyses,
// or by the full initialisation that rebuilds it from the stored libraries.

#include "usage/GlobalFileUsageManager.h"

#include "usage/BackgroundWork.h"

#include "core/Log.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/ReverseIndexView.h"
#include "usage/GlobalFileUsageStorageManager.h"
#include "usage/UsageFingerprint.h"
#include "usage/UsageRebuild.h"

#include <QPointer>


namespace rc {
namespace {

void uniteInto(QSet<QString> &target, const QSet<QString> &added)
{
    if (target.isEmpty())
        target = added;
    else
        target.unite(added);
}

QHash<QString, UsageColor> colorsOf(const QHash<QString, bool> &status)
{
    QHash<QString, UsageColor> colors;
    colors.reserve(status.size());
    for (auto it = status.cbegin(); it != status.cend(); ++it)
        colors.insert(it.key(), usageColor(it.value()));
    return colors;
}

} // namespace

UsageFingerprint GlobalFileUsageManager::currentFingerprint() const
{
    return UsageFingerprint::of(m_services.monitoredFolderCount ? m_services.monitoredFolderCount() : 0,
                                registeredFolders(), librarySnapshot());
}

LibrarySnapshotID GlobalFileUsageManager::librarySnapshot() const
{
    const ReverseIndexView *source = index();
    return source ? source->currentSnapshotID() : LibrarySnapshotID{};
}

StoredGlobalFileUsage GlobalFileUsageManager::makeSnapshot() const
{
    StoredGlobalFileUsage snapshot;
    snapshot.version = StoredGlobalFileUsage::currentVersion;
    snapshot.usedFilePaths = m_usedFilePaths;
    snapshot.cachedFolderStatus = m_cachedFolderStatus;
    snapshot.storedAt = m_services.clock.now();
    return snapshot;
}

// ---- the snapshot --------------------------------------------------------------------------

QCoro::Task<> GlobalFileUsageManager::loadCacheAsync()
{
    if (m_isInitialized)
        co_return;
    logLine(QStringLiteral("🔵 [loadCacheAsync] 전역 캐시 비동기 로드 시작"));
    QPointer<GlobalFileUsageManager> self(this);
    const std::optional<StoredGlobalFileUsage> snapshot = co_await m_services.snapshots.loadAsync();
    if (!self)
        co_return;
    if (!snapshot) {
        logLine(QStringLiteral("❌ [loadCacheAsync] 캐시 없음 - 백그라운드 초기화 필요"));
        co_return;
    }

    // The digest of a million files and the folder forms of the snapshot's
    // paths are made side by side on the pool (the forms in chunks); the
    // main thread only compares and swaps in. The volume keys follow in the
    // background: until they land the state is restored, coloured and
    // queried, but not yet trusted by a deletion.
    const qint64 monitored = m_services.monitoredFolderCount ? m_services.monitoredFolderCount() : 0;
    const QList<MediaFolder> folders = registeredFolders();
    const LibrarySnapshotID libraries = librarySnapshot();
    taskStarted();
    QFuture<UsageFingerprint> digesting =
        QtConcurrent::run([=] { return UsageFingerprint::of(monitored, folders, libraries); });
    QList<QFuture<QSet<QString>>> folderForms;
    const int chunks = std::max(2, QThreadPool::globalInstance()->maxThreadCount() / 2);
    for (const QStringList &chunk : splitIntoChunks(snapshot->usedFilePaths, chunks))
        folderForms.append(QtConcurrent::run([chunk] { return folderFormsOf(chunk); }));
    const UsageFingerprint current = co_await digesting;
    SnapshotForms forms;
    for (QFuture<QSet<QString>> &future : folderForms) {
        const QSet<QString> part = co_await future;
        forms.folders.unite(part);
    }
    co_await nextTurn();
    if (!self)
        co_return;
    taskEnded();

    QString reason;
    if (snapshot->version != StoredGlobalFileUsage::currentVersion) {
        reason = QStringLiteral("version_mismatch");
    } else if (UsageFingerprint::of(*snapshot) == current) {
        installSnapshot(*snapshot, true, &forms);
        m_needsRecalculation = false;
        logLine(QStringLiteral("⚡️ [loadCacheAsync] 전역 캐시 복원 완료(valid): %1개 경로")
                    .arg(snapshot->usedFilePaths.size()));
        co_return;
    } else if (snapshot->usedFilePaths.isEmpty()) {
        reason = QStringLiteral("empty_payload");
    } else {
        installSnapshot(*snapshot, false, &forms);
        m_needsRecalculation = true;
        logLine(QStringLiteral("⚠️ [loadCacheAsync] stale cache seed 적용(count_mismatch) - 백그라운드 재계산 예정"));
        co_return;
    }
    logLine(QStringLiteral("❌ [loadCacheAsync] 캐시 무효화(%1) - 백그라운드 초기화 필요").arg(reason));
}

void GlobalFileUsageManager::applyCachedUsage(const StoredGlobalFileUsage &snapshot, bool initialized)
{
    installSnapshot(snapshot, initialized, nullptr);
}

void GlobalFileUsageManager::installSnapshot(const StoredGlobalFileUsage &snapshot, bool initialized,
                                             const SnapshotForms *forms)
{
    const bool before = isUsageKnown();
    m_usedFilePaths = withUsageKeys(snapshot.usedFilePaths);
    m_cachedFolderStatus = snapshot.cachedFolderStatus;
    // Into an empty set the prepared one is taken whole.
    if (forms)
        uniteInto(m_usedFolderPaths, forms->folders);
    else
        rebuildNormalizedPathCache(snapshot.usedFilePaths);
    m_folderColors = colorsOf(snapshot.cachedFolderStatus);
    incrementCacheVersion();
    emit usedFilePathsChanged();
    emit cachedFolderStatusChanged();
    emit folderColorsChanged();
    if (m_isInitialized != initialized) {
        m_isInitialized = initialized;
        emit isInitializedChanged();
    }
    noteUsageKnownChange(before);
    buildKeyIndex();
}

// ---- the stored analyses ---------------------------------------------------------------------

void GlobalFileUsageManager::restoreFromAnalysisCache()
{
    const QSet<QString> reusable = m_services.folderAnalyses.folderUsageStatuses();
    if (!reusable.isEmpty())
        m_reusableFilePaths.unite(reusable);
    if (m_isInitializing || m_isInitialized)
        return;
    const qint64 start = m_services.clock.monotonicMs();
    const QSet<QString> matched = m_services.folderAnalyses.allMatchedFilePaths();
    if (matched.isEmpty())
        return;
    m_usedFilePaths.unite(withUsageKeys(matched));
    emit usedFilePathsChanged();
    rebuildNormalizedPathCache(matched);
    m_needsRecalculation = true;
    recalculateFolderStatus();
    setInitialized(true);
    incrementCacheVersion();
    buildKeyIndex();
    logLine(QStringLiteral("⚡️ [restoreFromAnalysisCache] 캐시 복원 완료: %1개 파일 경로, %2개 폴더 색상, %3초")
                .arg(matched.size())
                .arg(m_cachedFolderStatus.size())
                .arg(QString::number(double(m_services.clock.monotonicMs() - start) / 1000.0, 'f', 3)));
    saveSnapshotWhenColoured();
}

void GlobalFileUsageManager::saveSnapshotWhenColoured()
{
    // A snapshot taken while the colours are still being worked out would
    // hold none, and restoring it as valid would leave every folder
    // uncoloured with no recalculation due: it waits for the run to publish.
    if (m_recalcRunning) {
        m_snapshotAfterRecalculation = true;
        return;
    }
    saveGlobalCache(); // runs on; the snapshot is written in the background
}

// ---- the full initialisation -------------------------------------------------------------------

QCoro::Task<> GlobalFileUsageManager::initialize()
{
    if (m_isInitialized || m_isInitializing)
        co_return;
    co_await completeInitialization();
}

QCoro::Task<> GlobalFileUsageManager::completeInitialization()
{
    if (m_isInitialized)
        co_return;
    restoreFromAnalysisCache();
    if (m_isInitialized)
        co_return;
    setInitializing(true);
    QPointer<GlobalFileUsageManager> self(this);
    if (m_services.structures)
        co_await m_services.structures->loadAllInBackground();
    if (!self)
        co_return;
    co_await loadAllCaches();
    if (!self)
        co_return;
    setInitializing(false);
    setInitialized(true);
    buildKeyIndex();
    if (m_needsRecalculation)
        recalculateFolderStatus();
    saveSnapshotWhenColoured();
    logLine(QStringLiteral("🟢 [completeInitialization] 완료: %1개 경로").arg(m_usedFilePaths.size()));
}

QCoro::Task<> GlobalFileUsageManager::handleStructureRestoreCompleted()
{
    if (m_isInitialized && !m_needsRecalculation)
        co_return;
    qint64 total = 0;
    for (const MediaFolder &folder : registeredFolders())
        total += folder.cachedTotalFileCount;
    if (total <= 0)
        co_return; // nothing registered, or nothing counted yet
    QPointer<GlobalFileUsageManager> self(this);
    if (!m_isInitialized) {
        co_await loadCacheAsync();
        if (!self)
            co_return;
    }
    if (m_isInitialized && !m_needsRecalculation) {
        logLine(QStringLiteral("⚡️ [handleStructureRestoreCompleted] loadCacheAsync valid → completeInitialization 스킵"));
        co_return;
    }
    co_await completeInitialization();
}

QCoro::Task<> GlobalFileUsageManager::saveGlobalCache()
{
    StoredGlobalFileUsage snapshot = makeSnapshot();
    const qint64 monitored = m_services.monitoredFolderCount ? m_services.monitoredFolderCount() : 0;
    const QList<MediaFolder> folders = registeredFolders();
    const LibrarySnapshotID libraries = librarySnapshot();
    QPointer<GlobalFileUsageManager> self(this);
    taskStarted();
    QFuture<UsageFingerprint> fingerprintRunning = QtConcurrent::run([=] { return UsageFingerprint::of(monitored, folders, libraries); });
    const UsageFingerprint fingerprint = co_await fingerprintRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    snapshot.libraryCount = fingerprint.libraryCount;
    snapshot.mediaFolderCount = fingerprint.mediaFolderCount;
    snapshot.totalFileCount = fingerprint.totalFileCount;
    snapshot.contentHash = fingerprint.contentHash;
    m_services.snapshots.save(snapshot);
    taskEnded();
}

// ---- the rebuild from the stored libraries -------------------------------------------------------

QCoro::Task<> GlobalFileUsageManager::loadAllCaches()
{
    const QList<MediaFolder> folders = registeredFolders();
    const LibraryRecords libraries = m_services.libraries.allLibraryData();
    if (libraries.isEmpty()) {
        setProgress(1.0);
        co_return;
    }
    const qint64 start = m_services.clock.monotonicMs();
    QPointer<GlobalFileUsageManager> self(this);
    taskStarted();
    QFuture<UsageRebuildResult> rebuiltRunning = QtConcurrent::run([folders, libraries] {
        return rebuildUsage(folders, libraries, libraryMediaKeys(libraries), fileModificationDate);
    });
    const UsageRebuildResult rebuilt = co_await rebuiltRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    QList<FolderAnalysisStorageManager::SaveEntry> entries;
    for (const UsageRebuildResult::Analysis &analysis : rebuilt.analyses)
        if (analysis.result.totalFiles != 0 || !analysis.result.libraryMatches.isEmpty())
            entries.append({analysis.folderURL, analysis.modificationDate, analysis.result});
    if (!entries.isEmpty())
        m_services.folderAnalyses.saveAnalyses(entries);
    mergeLoadedUsedPaths(rebuilt.usedPaths, double(m_services.clock.monotonicMs() - start) / 1000.0);
    taskEnded();
}

void GlobalFileUsageManager::mergeLoadedUsedPaths(const QSet<QString> &paths, double elapsedSeconds)
{
    const qsizetype before = m_usedFilePaths.size();
    m_usedFilePaths.unite(withUsageKeys(paths));
    rebuildNormalizedPathCache(paths);
    const qsizetype after = m_usedFilePaths.size();
    const qsizetype net = after - before;
    logLine(QStringLiteral("🟢 [loadAllCaches] 병합 완료: 기존 %1 + 신규 %2 = 총 %3 (순증 %4) [%5초]")
                .arg(before)
                .arg(paths.size())
                .arg(after)
                .arg(net)
                .arg(QString::number(elapsedSeconds, 'f', 1)));
    if (net >= 1) {
        emit usedFilePathsChanged();
        m_needsRecalculation = true;
    }
    setProgress(1.0);
}

} // namespace rc
