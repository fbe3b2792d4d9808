#include "usage/GlobalFileUsageManager.h"

#include "core/VolumePaths.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/ReverseIndexView.h"
#include "usage/GlobalFileUsageStorageManager.h"
#include "usage/UsageFingerprint.h"

namespace rc {

GlobalFileUsageManager &GlobalFileUsageManager::shared()
{
    static GlobalFileUsageManager instance(Services{
        Clock::system(),
        GlobalFileUsageStorageManager::shared(),
        FolderAnalysisStorageManager::shared(),
        FCPLibraryStorageManager::shared(),
        nullptr,
        nullptr,
        &MediaFolderStructureStorageManager::shared(),
        {},
        {},
    });
    return instance;
}

GlobalFileUsageManager::GlobalFileUsageManager(Services services, QObject *parent)
    : FileUsageService(parent), m_services(std::move(services))
{
    installGlobalFileUsageView(this);
}

GlobalFileUsageManager::~GlobalFileUsageManager()
{
    if (globalFileUsageView() == this)
        installGlobalFileUsageView(nullptr);
}

QList<MediaFolder> GlobalFileUsageManager::registeredFolders() const
{
    const MediaFolderRegistryView *registry = m_services.registry ? m_services.registry : mediaFolderRegistryView();
    return registry ? registry->folders() : QList<MediaFolder>();
}

ReverseIndexView *GlobalFileUsageManager::index() const
{
    return m_services.index ? m_services.index : reverseIndexView();
}

void GlobalFileUsageManager::incrementCacheVersion()
{
    ++m_state.cacheVersion;
    emit cacheVersionChanged(m_state.cacheVersion);
}

void GlobalFileUsageManager::setInitialized(bool value)
{
    if (m_state.isInitialized == value)
        return;
    const bool before = isUsageKnown();
    m_state.isInitialized = value;
    emit isInitializedChanged();
    noteUsageKnownChange(before);
}

void GlobalFileUsageManager::setInitializing(bool value)
{
    // The views show loading exactly while an initialisation runs.
    if (m_state.isInitializing != value) {
        m_state.isInitializing = value;
        emit isInitializingChanged();
    }
    if (m_state.isLoading != value) {
        m_state.isLoading = value;
        emit isLoadingChanged();
    }
}

void GlobalFileUsageManager::setProgress(double value)
{
    if (m_state.progress == value)
        return;
    m_state.progress = value;
    emit progressChanged();
}

void GlobalFileUsageManager::taskEnded()
{
    --m_state.backgroundTasks;
    emit backgroundTaskEnded();
}

// ---- what a deletion trusts ------------------------------------------------------------

bool GlobalFileUsageManager::isUsageKnown() const
{
    return m_state.isInitialized && m_state.keyIndexBuilt && m_state.pendingKeyBuilds == 0;
}

void GlobalFileUsageManager::noteUsageKnownChange(bool before)
{
    if (before != isUsageKnown())
        emit usageKnownChanged();
}

std::optional<bool> GlobalFileUsageManager::fileUsage(const QString &path) const
{
    if (!isUsageKnown())
        return std::nullopt;
    if (containsUsagePath(m_state.usedFilePaths, path))
        return true;
    const std::optional<QString> key = volumeKeyReadThrough(path);
    return key && m_state.normalizedPathCache.contains(*key);
}

std::optional<QHash<QString, bool>> GlobalFileUsageManager::filterUsedURLs(const QStringList &paths) const
{
    if (!isUsageKnown())
        return std::nullopt;
    QHash<QString, bool> out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        if (!out.contains(path))
            out.insert(path, *fileUsage(path));
    return out;
}

// ---- queries ------------------------------------------------------------------------------

bool GlobalFileUsageManager::isFileUsed(const QString &path) const
{
    if (containsUsagePath(m_state.usedFilePaths, path))
        return true;
    const std::optional<QString> key = cachedVolumeKeyOf(path);
    return key && m_state.normalizedPathCache.contains(*key);
}

const QSet<QString> &GlobalFileUsageManager::reusableFolderPaths()
{
    // Validated by count alone, as the page asks for it on every redraw; a
    // change that keeps the count is seen at the next change of count.
    if (m_state.reusableFolderPathsCacheCount == m_state.reusableFilePaths.size())
        return m_state.cachedReusableFolderPaths;
    QSet<QString> folders;
    for (const QString &path : std::as_const(m_state.reusableFilePaths))
        collectAncestors(path, folders, true);
    m_state.cachedReusableFolderPaths = std::move(folders);
    m_state.reusableFolderPathsCacheCount = m_state.reusableFilePaths.size();
    return m_state.cachedReusableFolderPaths;
}

// ---- the parts' entry points ----------------------------------------------------------------

bool GlobalFileUsageManager::isFolderUsed(const QString &folderPath) { return m_colours.isFolderUsed(folderPath); }
void GlobalFileUsageManager::recalculateFolderStatus() { m_colours.recalculateFolderStatus(); }
void GlobalFileUsageManager::refreshFolderColorsForPaths(const QSet<QString> &paths)
{
    m_colours.refreshFolderColorsForPaths(paths);
}

void GlobalFileUsageManager::updateUsedPaths(const FolderAnalysisResult &result) { m_updates.updateUsedPaths(result); }
void GlobalFileUsageManager::applyPreparedPayload(const QSet<QString> &mergedPaths, const QSet<QString> &parentFolders)
{
    m_updates.applyPreparedPayload(mergedPaths, parentFolders);
}
void GlobalFileUsageManager::addUsedFilePaths(const QSet<QString> &paths) { m_updates.addUsedFilePaths(paths); }
void GlobalFileUsageManager::removeUsedFilePaths(const QSet<QString> &paths) { m_updates.removeUsedFilePaths(paths); }
void GlobalFileUsageManager::refreshFromIndex() { m_updates.refreshFromIndex(); }
void GlobalFileUsageManager::rebuildNormalizedPathCache(const QSet<QString> &paths)
{
    m_updates.rebuildNormalizedPathCache(paths);
}
void GlobalFileUsageManager::buildKeyIndex() { m_updates.buildKeyIndex(); }

QCoro::Task<> GlobalFileUsageManager::loadCacheAsync() { return m_restore.loadCacheAsync(); }
void GlobalFileUsageManager::applyCachedUsage(const StoredGlobalFileUsage &snapshot, bool initialized)
{
    m_restore.applyCachedUsage(snapshot, initialized);
}
void GlobalFileUsageManager::restoreFromAnalysisCache() { m_restore.restoreFromAnalysisCache(); }
QCoro::Task<> GlobalFileUsageManager::initialize() { return m_restore.initialize(); }
QCoro::Task<> GlobalFileUsageManager::handleStructureRestoreCompleted()
{
    return m_restore.handleStructureRestoreCompleted();
}
QCoro::Task<> GlobalFileUsageManager::saveGlobalCache() { return m_restore.saveGlobalCache(); }
UsageFingerprint GlobalFileUsageManager::currentFingerprint() const { return m_restore.currentFingerprint(); }

} // namespace rc
