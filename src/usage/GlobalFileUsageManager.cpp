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
    ++m_cacheVersion;
    emit cacheVersionChanged(m_cacheVersion);
}

void GlobalFileUsageManager::setInitialized(bool value)
{
    if (m_isInitialized == value)
        return;
    const bool before = isUsageKnown();
    m_isInitialized = value;
    emit isInitializedChanged();
    noteUsageKnownChange(before);
}

void GlobalFileUsageManager::setInitializing(bool value)
{
    // The views show loading exactly while an initialisation runs.
    if (m_isInitializing != value) {
        m_isInitializing = value;
        emit isInitializingChanged();
    }
    if (m_isLoading != value) {
        m_isLoading = value;
        emit isLoadingChanged();
    }
}

void GlobalFileUsageManager::setProgress(double value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void GlobalFileUsageManager::taskEnded()
{
    --m_backgroundTasks;
    emit backgroundTaskEnded();
}

// ---- what a deletion trusts ------------------------------------------------------------

bool GlobalFileUsageManager::isUsageKnown() const
{
    return m_isInitialized && m_keyIndexBuilt && m_pendingKeyBuilds == 0;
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
    if (containsUsagePath(m_usedFilePaths, path))
        return true;
    const std::optional<QString> key = volumeKeyReadThrough(path);
    return key && m_normalizedPathCache.contains(*key);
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
    if (containsUsagePath(m_usedFilePaths, path))
        return true;
    const std::optional<QString> key = cachedVolumeKeyOf(path);
    return key && m_normalizedPathCache.contains(*key);
}

const QSet<QString> &GlobalFileUsageManager::reusableFolderPaths()
{
    // Validated by count alone, as the page asks for it on every redraw; a
    // change that keeps the count is seen at the next change of count.
    if (m_reusableFolderPathsCacheCount == m_reusableFilePaths.size())
        return m_cachedReusableFolderPaths;
    QSet<QString> folders;
    for (const QString &path : std::as_const(m_reusableFilePaths))
        collectAncestors(path, folders, true);
    m_cachedReusableFolderPaths = std::move(folders);
    m_reusableFolderPathsCacheCount = m_reusableFilePaths.size();
    return m_cachedReusableFolderPaths;
}

} // namespace rc
