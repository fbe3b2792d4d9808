#include "usage/UsageRestore.h"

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

UsageFingerprint UsageRestore::currentFingerprint() const
{
    return UsageFingerprint::of(m_owner.m_services.monitoredFolderCount ? m_owner.m_services.monitoredFolderCount() : 0,
                                m_owner.registeredFolders(), librarySnapshot());
}

LibrarySnapshotID UsageRestore::librarySnapshot() const
{
    const ReverseIndexView *source = m_owner.index();
    return source ? source->currentSnapshotID() : LibrarySnapshotID{};
}

StoredGlobalFileUsage UsageRestore::makeSnapshot() const
{
    StoredGlobalFileUsage snapshot;
    snapshot.version = StoredGlobalFileUsage::currentVersion;
    snapshot.usedFilePaths = m_state.usedFilePaths;
    snapshot.cachedFolderStatus = m_state.cachedFolderStatus;
    snapshot.storedAt = m_owner.m_services.clock.now();
    return snapshot;
}

// ---- the snapshot --------------------------------------------------------------------------

QCoro::Task<> UsageRestore::loadCacheAsync()
{
    if (m_state.isInitialized)
        co_return;
    logLine(QStringLiteral("🔵 [loadCacheAsync] 전역 캐시 비동기 로드 시작"));
    QPointer<GlobalFileUsageManager> self(&m_owner);
    const std::optional<StoredGlobalFileUsage> snapshot = co_await m_owner.m_services.snapshots.loadAsync();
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
    const qint64 monitored = m_owner.m_services.monitoredFolderCount ? m_owner.m_services.monitoredFolderCount() : 0;
    const QList<MediaFolder> folders = m_owner.registeredFolders();
    const LibrarySnapshotID libraries = librarySnapshot();
    // Until the index is built its snapshot is that of an empty store, so a
    // snapshot taken of libraries nobody has read yet cannot be proved to fit.
    const ReverseIndexView *source = m_owner.index();
    const bool librariesKnown = source && source->isIndexReady();
    m_owner.taskStarted();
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
    m_owner.taskEnded();
    // Built by another path while the snapshot was read (the folders'
    // restore): what it holds is newer than the snapshot.
    if (m_state.isInitialized)
        co_return;

    QString reason;
    if (snapshot->version != StoredGlobalFileUsage::currentVersion) {
        reason = QStringLiteral("version_mismatch");
    } else if (librariesKnown && UsageFingerprint::of(*snapshot) == current) {
        installSnapshot(*snapshot, true, &forms);
        m_state.needsRecalculation = false;
        logLine(QStringLiteral("⚡️ [loadCacheAsync] 전역 캐시 복원 완료(valid): %1개 경로")
                    .arg(snapshot->usedFilePaths.size()));
        co_return;
    } else if (snapshot->usedFilePaths.isEmpty()) {
        reason = QStringLiteral("empty_payload");
    } else {
        installSnapshot(*snapshot, false, &forms);
        m_state.needsRecalculation = true;
        logLine(QStringLiteral("⚠️ [loadCacheAsync] stale cache seed 적용(count_mismatch) - 백그라운드 재계산 예정"));
        co_return;
    }
    logLine(QStringLiteral("❌ [loadCacheAsync] 캐시 무효화(%1) - 백그라운드 초기화 필요").arg(reason));
}

void UsageRestore::applyCachedUsage(const StoredGlobalFileUsage &snapshot, bool initialized)
{
    installSnapshot(snapshot, initialized, nullptr);
}

void UsageRestore::installSnapshot(const StoredGlobalFileUsage &snapshot, bool initialized,
                                             const SnapshotForms *forms)
{
    const bool before = m_owner.isUsageKnown();
    // Paths merged while the snapshot was read (an analysis that ended
    // meanwhile) are newer than it: they stay, and their folders are
    // coloured again over the snapshot's colours.
    const QSet<QString> arrived = m_state.usedFilePaths;
    m_state.usedFilePaths = withUsageKeys(snapshot.usedFilePaths);
    if (!arrived.isEmpty())
        m_state.usedFilePaths.unite(arrived);
    m_state.cachedFolderStatus = snapshot.cachedFolderStatus;
    // Into an empty set the prepared one is taken whole.
    if (forms)
        uniteInto(m_state.usedFolderPaths, forms->folders);
    else
        m_owner.rebuildNormalizedPathCache(snapshot.usedFilePaths);
    m_state.folderColors = colorsOf(snapshot.cachedFolderStatus);
    m_owner.incrementCacheVersion();
    emit m_owner.usedFilePathsChanged();
    emit m_owner.cachedFolderStatusChanged();
    emit m_owner.folderColorsChanged();
    if (m_state.isInitialized != initialized) {
        m_state.isInitialized = initialized;
        emit m_owner.isInitializedChanged();
    }
    m_owner.noteUsageKnownChange(before);
    m_owner.buildKeyIndex();
    if (!arrived.isEmpty())
        m_owner.refreshFolderColorsForPaths(arrived);
}

// ---- the stored analyses ---------------------------------------------------------------------

void UsageRestore::restoreFromAnalysisCache()
{
    const QSet<QString> reusable = m_owner.m_services.folderAnalyses.folderUsageStatuses();
    if (!reusable.isEmpty())
        m_state.reusableFilePaths.unite(reusable);
    if (m_state.isInitializing || m_state.isInitialized)
        return;
    const qint64 start = m_owner.m_services.clock.monotonicMs();
    const QSet<QString> matched = m_owner.m_services.folderAnalyses.allMatchedFilePaths();
    if (matched.isEmpty())
        return;
    m_state.usedFilePaths.unite(withUsageKeys(matched));
    emit m_owner.usedFilePathsChanged();
    m_owner.rebuildNormalizedPathCache(matched);
    m_state.needsRecalculation = true;
    m_owner.recalculateFolderStatus();
    m_owner.setInitialized(true);
    m_owner.incrementCacheVersion();
    m_owner.buildKeyIndex();
    logLine(QStringLiteral("⚡️ [restoreFromAnalysisCache] 캐시 복원 완료: %1개 파일 경로, %2개 폴더 색상, %3초")
                .arg(matched.size())
                .arg(m_state.cachedFolderStatus.size())
                .arg(QString::number(double(m_owner.m_services.clock.monotonicMs() - start) / 1000.0, 'f', 3)));
    saveSnapshotWhenColoured();
}

void UsageRestore::saveSnapshotWhenColoured()
{
    // A snapshot taken while the colours are still being worked out would
    // hold none, and restoring it as valid would leave every folder
    // uncoloured with no recalculation due: it waits for the run to publish.
    if (m_state.recalcRunning) {
        m_state.snapshotAfterRecalculation = true;
        return;
    }
    saveGlobalCache(); // runs on; the snapshot is written in the background
}

// ---- the full initialisation -------------------------------------------------------------------

QCoro::Task<> UsageRestore::initialize()
{
    if (m_state.isInitialized || m_state.isInitializing)
        co_return;
    co_await completeInitialization();
}

QCoro::Task<> UsageRestore::completeInitialization()
{
    if (m_state.isInitialized)
        co_return;
    restoreFromAnalysisCache();
    if (m_state.isInitialized)
        co_return;
    m_owner.setInitializing(true);
    QPointer<GlobalFileUsageManager> self(&m_owner);
    if (m_owner.m_services.structures)
        co_await m_owner.m_services.structures->loadAllInBackground();
    if (!self)
        co_return;
    co_await loadAllCaches();
    if (!self)
        co_return;
    m_owner.setInitializing(false);
    m_owner.setInitialized(true);
    m_owner.buildKeyIndex();
    if (m_state.needsRecalculation)
        m_owner.recalculateFolderStatus();
    saveSnapshotWhenColoured();
    logLine(QStringLiteral("🟢 [completeInitialization] 완료: %1개 경로").arg(m_state.usedFilePaths.size()));
}

QCoro::Task<> UsageRestore::handleStructureRestoreCompleted()
{
    if (m_state.isInitialized && !m_state.needsRecalculation)
        co_return;
    qint64 total = 0;
    for (const MediaFolder &folder : m_owner.registeredFolders())
        total += folder.cachedTotalFileCount;
    if (total <= 0)
        co_return; // nothing registered, or nothing counted yet
    QPointer<GlobalFileUsageManager> self(&m_owner);
    if (!m_state.isInitialized) {
        co_await loadCacheAsync();
        if (!self)
            co_return;
    }
    if (m_state.isInitialized && !m_state.needsRecalculation) {
        logLine(QStringLiteral("⚡️ [handleStructureRestoreCompleted] loadCacheAsync valid → completeInitialization 스킵"));
        co_return;
    }
    co_await completeInitialization();
}

QCoro::Task<> UsageRestore::saveGlobalCache()
{
    StoredGlobalFileUsage snapshot = makeSnapshot();
    const qint64 monitored = m_owner.m_services.monitoredFolderCount ? m_owner.m_services.monitoredFolderCount() : 0;
    const QList<MediaFolder> folders = m_owner.registeredFolders();
    const LibrarySnapshotID libraries = librarySnapshot();
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    QFuture<UsageFingerprint> fingerprintRunning = QtConcurrent::run([=] { return UsageFingerprint::of(monitored, folders, libraries); });
    const UsageFingerprint fingerprint = co_await fingerprintRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    snapshot.libraryCount = fingerprint.libraryCount;
    snapshot.mediaFolderCount = fingerprint.mediaFolderCount;
    snapshot.totalFileCount = fingerprint.totalFileCount;
    snapshot.contentHash = fingerprint.contentHash;
    m_owner.m_services.snapshots.save(snapshot);
    m_owner.taskEnded();
}

// ---- the rebuild from the stored libraries -------------------------------------------------------

QCoro::Task<> UsageRestore::loadAllCaches()
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    // Every record, the file's included: before the store's read (its
    // preload may still run when the folders' restore ends) the loaded
    // dictionary is only the saves made since launch, and the libraries
    // not read yet would pass for none.
    QCoro::Task<LibraryRecords> loading = m_owner.m_services.libraries.allLibraryDataLoaded();
    const LibraryRecords libraries = co_await std::move(loading);
    if (!self)
        co_return;
    const QList<MediaFolder> folders = m_owner.registeredFolders();
    if (libraries.isEmpty()) {
        m_owner.setProgress(1.0);
        co_return;
    }
    const qint64 start = m_owner.m_services.clock.monotonicMs();
    m_owner.taskStarted();
    QFuture<UsageRebuildResult> rebuiltRunning = QtConcurrent::run([folders, libraries] {
        return rebuildUsage(folders, libraries, fileModificationDate);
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
        m_owner.m_services.folderAnalyses.saveAnalyses(entries);
    mergeLoadedUsedPaths(rebuilt.usedPaths, double(m_owner.m_services.clock.monotonicMs() - start) / 1000.0);
    m_owner.taskEnded();
}

void UsageRestore::mergeLoadedUsedPaths(const QSet<QString> &paths, double elapsedSeconds)
{
    const qsizetype before = m_state.usedFilePaths.size();
    m_state.usedFilePaths.unite(withUsageKeys(paths));
    m_owner.rebuildNormalizedPathCache(paths);
    const qsizetype after = m_state.usedFilePaths.size();
    const qsizetype net = after - before;
    logLine(QStringLiteral("🟢 [loadAllCaches] 병합 완료: 기존 %1 + 신규 %2 = 총 %3 (순증 %4) [%5초]")
                .arg(before)
                .arg(paths.size())
                .arg(after)
                .arg(net)
                .arg(QString::number(elapsedSeconds, 'f', 1)));
    if (net >= 1) {
        emit m_owner.usedFilePathsChanged();
        m_state.needsRecalculation = true;
    }
    m_owner.setProgress(1.0);
}

} // namespace rc
