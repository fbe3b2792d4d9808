#include "usage/UsagePathUpdates.h"

#include "usage/GlobalFileUsageManager.h"

#include "usage/BackgroundWork.h"

#include "core/Log.h"
#include "core/VolumePaths.h"
#include "core/PathContainment.h"
#include "core/UsageKeys.h"
#include "storage/ReverseIndexView.h"

#include <QHashFunctions>
#include <QPointer>

#include <algorithm>


namespace rc {
namespace {

// The fingerprint that lets a repeated result skip the merge. It covers
// everything the merge reads (every matched path of every library and every
// reusable path, not only the first matched file), so two results that
// differ anywhere in what they would add are never taken for one another.
// Seeded per process: fingerprints are never stored.
size_t resultFingerprint(const FolderAnalysisResult &result)
{
    size_t h = qHashMulti(QHashSeed::globalSeed(), result.totalFiles, result.usedFiles, result.reusableFiles,
                          result.libraryMatches.size());
    for (const LibraryMatch &match : result.libraryMatches) {
        h = qHashMulti(h, match.libraryPath, match.matchedFiles.size());
        for (const MatchedFile &file : match.matchedFiles)
            h = qHashMulti(h, file.filePath);
    }
    h = qHashMulti(h, result.reusableFilePaths.size());
    for (const QString &path : result.reusableFilePaths)
        h = qHashMulti(h, path);
    return h;
}

template<typename Map>
void removeKeys(Map &map, const QSet<QString> &keys)
{
    for (const QString &key : keys)
        map.remove(key);
}

} // namespace

// ---- merges --------------------------------------------------------------------------------

void UsagePathUpdates::updateUsedPaths(const FolderAnalysisResult &result)
{
    const size_t fingerprint = resultFingerprint(result);
    if (m_state.appliedUsageGuardKeys.contains(fingerprint))
        return;
    m_state.appliedUsageGuardKeys.insert(fingerprint);
    if (m_state.appliedUsageGuardKeys.size() > GlobalFileUsageManager::kMaxGuardKeys)
        m_state.appliedUsageGuardKeys.clear();

    const QSet<QString> matched = allMatchedFilePaths(result.libraryMatches);
    const qsizetype before = m_state.usedFilePaths.size();
    m_state.usedFilePaths.unite(withUsageKeys(matched));
    for (const QString &path : result.reusableFilePaths)
        m_state.reusableFilePaths.insert(path);
    const qsizetype added = m_state.usedFilePaths.size() - before;
    if (added > 0) {
        emit m_owner.usedFilePathsChanged();
        addParentFolderPaths(matched);
        m_owner.refreshFolderColorsForPaths(matched);
        startNormalization(matched, m_state.pathIndexGeneration, true);
    }
    logLine(QStringLiteral("🟢 [updateUsedPaths] 경로 처리: %1개 스캔, 추가: %2개, 총: %3개")
                .arg(matched.size())
                .arg(added)
                .arg(m_state.usedFilePaths.size()));
}

void UsagePathUpdates::applyPreparedPayload(const QSet<QString> &mergedPaths, const QSet<QString> &parentFolders)
{
    if (mergedPaths.isEmpty())
        return;
    const qsizetype before = m_state.usedFilePaths.size();
    m_state.usedFilePaths.unite(withUsageKeys(mergedPaths));
    m_state.usedFolderPaths.unite(parentFolders);
    const qsizetype added = m_state.usedFilePaths.size() - before;
    if (added > 0) {
        emit m_owner.usedFilePathsChanged();
        m_owner.refreshFolderColorsForPaths(mergedPaths);
        startNormalization(mergedPaths, m_state.pathIndexGeneration, false);
    }
    logLine(QStringLiteral("🟢 [applyPreparedPayload] 반영: 경로 %1개, 추가 %2개, 총 %3개")
                .arg(mergedPaths.size())
                .arg(added)
                .arg(m_state.usedFilePaths.size()));
}

void UsagePathUpdates::addUsedFilePaths(const QSet<QString> &paths)
{
    const qsizetype before = m_state.usedFilePaths.size();
    m_state.usedFilePaths.unite(withUsageKeys(paths));
    if (m_state.usedFilePaths.size() == before)
        return;
    emit m_owner.usedFilePathsChanged();
    rebuildNormalizedPathCache(paths);
    // Their volume keys too: a deletion asks by any mount point's path.
    startNormalization(paths, m_state.pathIndexGeneration, false);
    m_state.needsRecalculation = true;
    scheduleRecalculation();
    logLine(QStringLiteral("⚡️ [addUsedFilePaths] %1개 추가, 총 %2개, 디바운싱 재계산 예약")
                .arg(paths.size())
                .arg(m_state.usedFilePaths.size()));
}

// ---- removals -------------------------------------------------------------------------------

void UsagePathUpdates::removeUsedFilePaths(const QSet<QString> &paths)
{
    if (paths.isEmpty())
        return;
    const qsizetype before = m_state.usedFilePaths.size();
    m_state.usedFilePaths.subtract(withUsageKeys(paths));
    if (m_state.usedFilePaths.size() != before) {
        emit m_owner.usedFilePathsChanged();
        m_state.usedFolderPaths.clear();
        rebuildNormalizedPathCache(m_state.usedFilePaths);
        m_state.needsRecalculation = true;
        m_owner.incrementCacheVersion();
    }
    // The cache holds volume keys, which no absolute path equals; the keys of
    // removed files stay until the next index refresh replaces the cache,
    // so they err on the side of "used" (a deletion refuses rather than
    // deletes).
    m_state.normalizedPathCache.subtract(paths);
    bool colorsChanged = false;
    for (const QString &path : paths)
        colorsChanged |= m_state.fileColors.remove(path);
    if (colorsChanged)
        emit m_owner.fileColorsChanged();
}

QCoro::Task<> UsagePathUpdates::runClearUsageForFolder(MediaFolder folder, QStringList kept)
{
    if (!folder.resolvedURL)
        co_return;
    const QString folderPath = *folder.resolvedURL;
    const QString folderKey = usagePathKey(folderPath);

    // The filter runs on copies; what it finds is then taken out of the
    // collections as they are when it ends, so an update that landed while
    // it ran (an analysis of another folder) is kept.
    struct Found {
        QSet<QString> usedFilePaths, reusableFilePaths, normalizedPathCache, fileColors, folderColors,
            cachedFolderStatus;
    };
    // The copies live in the worker's task only, not in this frame: held
    // here, they would make the subtraction below copy every used path of
    // every folder on the main thread before removing this folder's.
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    QFuture<Found> foundRunning = QtConcurrent::run([folderPath, folderKey, kept, used = m_state.usedFilePaths,
                                                     reusable = m_state.reusableFilePaths, keys = m_state.normalizedPathCache,
                                                     files = m_state.fileColors, folders = m_state.folderColors,
                                                     statuses = m_state.cachedFolderStatus] {
        // Each kept folder in both its spellings, as the keys come.
        QStringList keptForms;
        for (const QString &folder : kept)
            keptForms << folder << usagePathKey(folder);
        const auto isKept = [&keptForms](const QString &key) {
            return std::any_of(keptForms.cbegin(), keptForms.cend(),
                               [&key](const QString &folder) { return isSameOrInside(key, folder); });
        };
        Found out;
        const auto collect = [&](const auto &keysOf, QSet<QString> &into) {
            for (const QString &key : keysOf)
                if ((isBelowFolder(key, folderPath) || isBelowFolder(key, folderKey)) && !isKept(key))
                    into.insert(key);
        };
        collect(used, out.usedFilePaths);
        collect(reusable, out.reusableFilePaths);
        collect(keys, out.normalizedPathCache);
        collect(files.keys(), out.fileColors);
        collect(folders.keys(), out.folderColors);
        collect(statuses.keys(), out.cachedFolderStatus);
        return out;
    });
    const Found found = co_await foundRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    const bool pathsChanged = !found.usedFilePaths.isEmpty();
    m_state.usedFilePaths.subtract(found.usedFilePaths);
    m_state.reusableFilePaths.subtract(found.reusableFilePaths);
    m_state.normalizedPathCache.subtract(found.normalizedPathCache);
    removeKeys(m_state.fileColors, found.fileColors);
    removeKeys(m_state.folderColors, found.folderColors);
    removeKeys(m_state.cachedFolderStatus, found.cachedFolderStatus);
    if (pathsChanged) {
        emit m_owner.usedFilePathsChanged();
        m_state.usedFolderPaths.clear();
        rebuildNormalizedPathCache(m_state.usedFilePaths);
    }
    emit m_owner.fileColorsChanged();
    emit m_owner.folderColorsChanged();
    emit m_owner.cachedFolderStatusChanged();
    m_state.needsRecalculation = true;
    m_owner.incrementCacheVersion();
    // The analysis that follows a purge merges its results again, even
    // those equal to what was merged before: skipped, the folder's used
    // files would stay unmarked.
    m_state.appliedUsageGuardKeys.clear();
    m_owner.taskEnded();
}

// ---- the refresh from the index ------------------------------------------------------------

void UsagePathUpdates::refreshFromIndex()
{
    const ReverseIndexView *source = m_owner.index();
    if (!source || !source->isIndexReady()) {
        logLine(QStringLiteral("⏸️ [GlobalFileUsage] refreshFromIndex: 인덱스 미완성 - 유지 (%1개 경로)")
                    .arg(m_state.usedFilePaths.size()));
        return;
    }
    const MediaSourceReferenceIndex primary = source->primaryIndex();
    if (primary.isEmpty() && !m_state.usedFilePaths.isEmpty()) {
        logLine(QStringLiteral("⏸️ [GlobalFileUsage] refreshFromIndex: 빈 인덱스 - 유지 (%1개 경로)")
                    .arg(m_state.usedFilePaths.size()));
        return;
    }
    ++m_state.pathIndexGeneration;
    QSet<QString> paths;
    paths.reserve(primary.size());
    for (auto it = primary.cbegin(); it != primary.cend(); ++it)
        paths.insert(it.key());
    runIndexRefresh(std::move(paths), m_state.pathIndexGeneration, m_state.usedFilePaths.size());
}

QCoro::Task<> UsagePathUpdates::runIndexRefresh(QSet<QString> paths, qint64 generation, qsizetype before)
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    QFuture<NormalizedPathSets> setsRunning = QtConcurrent::run([paths] { return buildNormalizedPathSets(paths); });
    const NormalizedPathSets sets = co_await setsRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    if (m_state.pathIndexGeneration == generation) {
        const QSet<QString> old = std::exchange(m_state.usedFilePaths, paths);
        m_state.usedFolderPaths = sets.folders;
        m_state.normalizedPathCache = sets.fileKeys;
        m_state.lastNormalizedCacheUpdateMs = m_owner.m_services.clock.monotonicMs();
        QSet<QString> changed;
        for (const QString &path : old)
            if (!m_state.usedFilePaths.contains(path))
                changed.insert(path);
        for (const QString &path : std::as_const(m_state.usedFilePaths))
            if (!old.contains(path))
                changed.insert(path);
        emit m_owner.usedFilePathsChanged();
        if (!changed.isEmpty())
            m_owner.refreshFolderColorsForPaths(changed);
        logLine(QStringLiteral("🔄 [GlobalFileUsage] refreshFromIndex: %1 → %2개 경로 (gen=%3, 변경 %4개)")
                    .arg(before)
                    .arg(m_state.usedFilePaths.size())
                    .arg(generation)
                    .arg(changed.size()));
    }
    m_owner.taskEnded();
}

// ---- folder bookkeeping ----------------------------------------------------------------------

void UsagePathUpdates::addParentFolderPaths(const QSet<QString> &paths)
{
    for (const QString &path : paths)
        collectAncestors(path, m_state.usedFolderPaths, true);
}

void UsagePathUpdates::cacheNormalizedPath(const QString &path)
{
    std::optional<QString> folder = usageParentFolder(path);
    while (folder && *folder != u"/") {
        if (m_state.usedFolderPaths.contains(*folder))
            return;
        m_state.usedFolderPaths.insert(*folder);
        if (const std::optional<QString> key = cachedVolumeKeyOf(*folder))
            m_state.usedFolderPaths.insert(*key);
        if (folder->size() < 2)
            return;
        folder = usageParentFolder(*folder);
    }
}

void UsagePathUpdates::rebuildNormalizedPathCache(const QSet<QString> &paths)
{
    for (const QString &path : paths)
        cacheNormalizedPath(path);
}

void UsagePathUpdates::startNormalization(const QSet<QString> &paths, qint64 generation, bool logResult)
{
    const bool before = m_owner.isUsageKnown();
    ++m_state.pendingKeyBuilds;
    m_owner.noteUsageKnownChange(before);
    runNormalization(paths, generation, logResult);
}

QCoro::Task<> UsagePathUpdates::runNormalization(QSet<QString> paths, qint64 generation, bool logResult)
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    QFuture<NormalizedPathSets> setsRunning = QtConcurrent::run([paths] { return buildNormalizedPathSets(paths); });
    const NormalizedPathSets sets = co_await setsRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    const bool before = m_owner.isUsageKnown();
    --m_state.pendingKeyBuilds;
    // A newer index refresh replaced the sets these keys would extend; its
    // own keys cover the paths it installed.
    if (m_state.pathIndexGeneration == generation) {
        m_state.usedFolderPaths.unite(sets.folders);
        m_state.normalizedPathCache.unite(sets.fileKeys);
        m_state.lastNormalizedCacheUpdateMs = m_owner.m_services.clock.monotonicMs();
        m_owner.refreshFolderColorsForPaths(paths);
        if (logResult)
            logLine(QStringLiteral("✅ [Phase E] 정규화 경로 캐시 업데이트: +%1개 (총 %2개)")
                        .arg(sets.fileKeys.size())
                        .arg(m_state.normalizedPathCache.size()));
    }
    m_owner.noteUsageKnownChange(before);
    m_owner.taskEnded();
}

void UsagePathUpdates::buildKeyIndex()
{
    const bool before = m_owner.isUsageKnown();
    m_state.keyIndexBuilt = false;
    ++m_state.keyIndexGeneration;
    m_owner.noteUsageKnownChange(before);
    runKeyIndexBuild(m_state.usedFilePaths, m_state.keyIndexGeneration);
}

QCoro::Task<> UsagePathUpdates::runKeyIndexBuild(QSet<QString> paths, quint64 generation)
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    // A million keys: made in chunks side by side, then put into one set.
    QList<QFuture<QList<QString>>> parts;
    const int chunks = std::max(2, QThreadPool::globalInstance()->maxThreadCount() / 2);
    for (const QStringList &chunk : splitIntoChunks(paths, chunks))
        parts.append(QtConcurrent::run([chunk] { return volumeKeysInOrder(chunk); }));
    QList<QList<QString>> made;
    for (QFuture<QList<QString>> &part : parts)
        made.append(co_await part);
    QFuture<QSet<QString>> merging = QtConcurrent::run([made] {
        qsizetype total = 0;
        for (const QList<QString> &part : made)
            total += part.size();
        QSet<QString> keys;
        keys.reserve(total);
        for (const QList<QString> &part : made)
            for (const QString &key : part)
                if (!key.isNull())
                    keys.insert(key);
        return keys;
    });
    const QSet<QString> keys = co_await merging;
    co_await nextTurn();
    if (!self)
        co_return;
    if (m_state.keyIndexGeneration == generation) {
        const bool before = m_owner.isUsageKnown();
        if (m_state.normalizedPathCache.isEmpty())
            m_state.normalizedPathCache = keys; // whole: a million inserts would hold the main thread
        else
            m_state.normalizedPathCache.unite(keys);
        m_state.lastNormalizedCacheUpdateMs = m_owner.m_services.clock.monotonicMs();
        m_state.keyIndexBuilt = true;
        m_owner.noteUsageKnownChange(before);
    }
    m_owner.taskEnded();
}

// ---- the debounced recalculation ---------------------------------------------------------------

void UsagePathUpdates::scheduleRecalculation()
{
    m_state.pendingUIUpdate = true;
    if (m_state.debounceRunning)
        return; // the running loop picks the request up
    m_state.debounceRunning = true;
    runDebouncedRecalculation();
}

QCoro::Task<> UsagePathUpdates::runDebouncedRecalculation()
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    while (self && m_state.pendingUIUpdate) {
        m_state.pendingUIUpdate = false;
        (void)co_await m_owner.m_services.clock.sleep(GlobalFileUsageManager::kRecalculationDelay);
        if (!self)
            co_return;
        m_owner.recalculateFolderStatus();
        emit m_owner.willChange();
    }
    if (self)
        m_state.debounceRunning = false;
}

} // namespace rc
