#include "pages/mediafolders/Page2RegisteredFolders.h"

#include "core/PathComponents.h"
#include "core/PathContainment.h"
#include "core/PublishedField.h"
#include "core/Throttler.h"
#include "repositories/MediaFoldersService.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace rc {

namespace {

bool filesDiffer(const QList<MediaFile> &a, const QList<MediaFile> &b)
{
    if (a.isSharedWith(b))
        return false;
    if (a.size() != b.size())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MediaFile &x = a.at(i);
        const MediaFile &y = b.at(i);
        if (x.url != y.url || x.name != y.name || x.sizeBytes != y.sizeBytes || x.mediaType != y.mediaType
            || x.modificationDate != y.modificationDate || x.creationDate != y.creationDate)
            return true;
    }
    return false;
}

bool subfoldersDiffer(const QList<MediaSubfolder> &a, const QList<MediaSubfolder> &b)
{
    if (a.isSharedWith(b))
        return false;
    if (a.size() != b.size())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MediaSubfolder &x = a.at(i);
        const MediaSubfolder &y = b.at(i);
        if (x.url != y.url || x.name != y.name || x.cachedTotalFileCount != y.cachedTotalFileCount
            || x.lastModificationDate != y.lastModificationDate || x.creationDate != y.creationDate
            || filesDiffer(x.files, y.files) || subfoldersDiffer(x.subfolders, y.subfolders))
            return true;
    }
    return false;
}

const QList<MediaFile> *filesBelow(const QList<MediaSubfolder> &subfolders, const QString &path)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        if (QDir::cleanPath(subfolder.url) == path)
            return &subfolder.files;
        if (const QList<MediaFile> *inner = filesBelow(subfolder.subfolders, path))
            return inner;
    }
    return nullptr;
}

const MediaSubfolder *subfolderWithURL(const QList<MediaSubfolder> &subfolders, const QString &url)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        if (subfolder.url == url)
            return &subfolder;
        // Only a folder whose path leads to the URL can hold it.
        if (isSameOrInside(url, subfolder.url))
            if (const MediaSubfolder *inner = subfolderWithURL(subfolder.subfolders, url))
                return inner;
    }
    return nullptr;
}

std::optional<qint64> subfolderCount(const QList<MediaSubfolder> &subfolders, const QString &url)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        if (subfolder.url == url)
            return subfolder.cachedTotalFileCount;
        if (std::optional<qint64> inner = subfolderCount(subfolder.subfolders, url))
            return inner;
    }
    return std::nullopt;
}

} // namespace

Page2RegisteredFolders::Page2RegisteredFolders(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_lightweightFolderSync(std::make_unique<Throttler>(std::chrono::milliseconds(250), services.clock))
{
}

Page2RegisteredFolders::~Page2RegisteredFolders() = default;

void Page2RegisteredFolders::replaceFolders(QList<MediaFolder> folders)
{
    publish(this, m_folders, std::move(folders), &Page2RegisteredFolders::foldersChanged);
    rebuildFoldersById();
}

void Page2RegisteredFolders::rebuildFoldersById()
{
    QHash<QUuid, MediaFolder> byId;
    byId.reserve(m_folders.size());
    for (const MediaFolder &folder : std::as_const(m_folders))
        byId.insert(folder.id, folder); // a later duplicate wins
    m_foldersById = std::move(byId);
}

bool Page2RegisteredFolders::replaceFoldersFromRegistry()
{
    QList<MediaFolder> registryFolders = m_services.registry.folders();
    if (!foldersNeedReplacement(registryFolders))
        return false;
    replaceFolders(std::move(registryFolders));
    return true;
}

void Page2RegisteredFolders::mirrorRegistryFlags()
{
    MediaFoldersService &manager = m_services.registry;
    if (manager.isScanComplete() != m_isScanComplete)
        publish(this, m_isScanComplete, manager.isScanComplete(), &Page2RegisteredFolders::isScanCompleteChanged);
    if (manager.pausedTasks() != m_pausedTasks)
        publish(this, m_pausedTasks, manager.pausedTasks(), &Page2RegisteredFolders::pausedTasksChanged);
    const quint64 summaryRevision = manager.subfolderAnalysisSummary().revision;
    if (summaryRevision != m_lastAppliedSubfolderSummaryRevision) {
        publish(this, m_subfolderAnalysisState, manager.subfolderAnalysisState(),
                &Page2RegisteredFolders::subfolderAnalysisStateChanged);
        m_lastAppliedSubfolderSummaryRevision = summaryRevision;
    }
}

std::chrono::milliseconds Page2RegisteredFolders::lightweightSyncInterval() const
{
    const bool loading = std::any_of(m_folders.cbegin(), m_folders.cend(), [](const MediaFolder &folder) {
        return !folder.isFullyLoaded && folder.loadingProgress > 0;
    });
    if (loading)
        return std::chrono::milliseconds(250);
    const qint64 total = m_services.registry.subfolderAnalysisSummary().totalCount;
    return std::chrono::milliseconds(total < 500 ? 350 : total < 2000 ? 600 : 800);
}

void Page2RegisteredFolders::syncLightweightFolderStates()
{
    m_lightweightFolderSync->setInterval(lightweightSyncInterval());
    if (!m_lightweightFolderSync->admit())
        return;
    MediaFoldersService &manager = m_services.registry;
    const QList<MediaFolderLightweightState> states = manager.lightweightStates();
    if (m_folders.size() != states.size()) {
        replaceFolders(manager.folders());
        return;
    }
    for (qsizetype i = 0; i < states.size(); ++i)
        if (m_folders.at(i).id != states.at(i).id) {
            replaceFolders(manager.folders());
            return;
        }
    bool becameLoaded = false;
    bool changedAny = false;
    for (qsizetype i = 0; i < states.size(); ++i) {
        const MediaFolderLightweightState &state = states.at(i);
        const MediaFolder &current = m_folders.at(i);
        const bool progressMoved = std::abs(current.loadingProgress - state.loadingProgress) > 0.01;
        if (current.isAccessible == state.isAccessible && current.isOffline == state.isOffline
            && current.isScanComplete == state.isScanComplete && current.isFullyLoaded == state.isFullyLoaded
            && current.loadState == state.loadState && current.incrementalUpdateState == state.incrementalUpdateState
            && !progressMoved)
            continue;
        if (!current.isFullyLoaded && state.isFullyLoaded)
            becameLoaded = true;
        MediaFolder &folder = m_folders[i];
        folder.isAccessible = state.isAccessible;
        folder.isOffline = state.isOffline;
        folder.isScanComplete = state.isScanComplete;
        folder.isFullyLoaded = state.isFullyLoaded;
        folder.loadState = state.loadState;
        folder.incrementalUpdateState = state.incrementalUpdateState;
        if (progressMoved)
            folder.loadingProgress = state.loadingProgress;
        emit foldersChanged();
        changedAny = true;
    }
    if (changedAny)
        rebuildFoldersById();
    if (becameLoaded) {
        QList<MediaFolder> registryFolders = manager.folders();
        if (foldersNeedReplacement(registryFolders))
            replaceFolders(std::move(registryFolders));
    }
    if (manager.pausedTasks() != m_pausedTasks)
        publish(this, m_pausedTasks, manager.pausedTasks(), &Page2RegisteredFolders::pausedTasksChanged);
    if (manager.isScanComplete() != m_isScanComplete)
        publish(this, m_isScanComplete, manager.isScanComplete(), &Page2RegisteredFolders::isScanCompleteChanged);
}

bool Page2RegisteredFolders::foldersNeedReplacement(const QList<MediaFolder> &registryFolders) const
{
    if (registryFolders.size() != m_folders.size())
        return true;
    for (qsizetype i = 0; i < registryFolders.size(); ++i) {
        const MediaFolder &a = m_folders.at(i);
        const MediaFolder &b = registryFolders.at(i);
        if (a.id != b.id || a.resolvedURL != b.resolvedURL || a.isAccessible != b.isAccessible
            || a.isOffline != b.isOffline || a.isLocalVolume != b.isLocalVolume
            || a.isScanComplete != b.isScanComplete || a.isFullyLoaded != b.isFullyLoaded
            || a.loadState != b.loadState || std::abs(a.loadingProgress - b.loadingProgress) > 0.01
            || a.incrementalUpdateState != b.incrementalUpdateState
            || a.cachedTotalFileCount != b.cachedTotalFileCount || a.cachedVideoCount != b.cachedVideoCount
            || a.cachedAudioCount != b.cachedAudioCount || a.cachedImageCount != b.cachedImageCount
            || a.subfolders.size() != b.subfolders.size() || a.files.size() != b.files.size())
            return true;
        // A rescan that renames or replaces files with the same counts must
        // still reach the rows: trees that share their data are equal at
        // once, the others are compared.
        if (filesDiffer(a.files, b.files) || subfoldersDiffer(a.subfolders, b.subfolders))
            return true;
    }
    return false;
}

// ---- lookups ---------------------------------------------------------------------------------

bool Page2RegisteredFolders::isInsideOfflineFolder(const QString &path) const
{
    return std::any_of(m_folders.cbegin(), m_folders.cend(), [&](const MediaFolder &folder) {
        return folder.isOffline && folder.resolvedURL && isSameOrInside(path, *folder.resolvedURL);
    });
}

std::optional<QList<MediaFile>> Page2RegisteredFolders::filesInFolder(const QString &folderURL) const
{
    const QString path = QDir::cleanPath(folderURL);
    for (const MediaFolder &folder : m_folders) {
        if (folder.resolvedURL && QDir::cleanPath(*folder.resolvedURL) == path)
            return folder.files;
        if (const QList<MediaFile> *files = filesBelow(folder.subfolders, path))
            return *files;
    }
    return std::nullopt;
}

std::optional<MediaFile> Page2RegisteredFolders::mediaFile(const QString &fileURL) const
{
    const std::optional<QList<MediaFile>> files = filesInFolder(parentFolderPath(fileURL));
    if (!files)
        return std::nullopt;
    for (const MediaFile &file : *files)
        if (file.url == fileURL)
            return file;
    return std::nullopt;
}

bool Page2RegisteredFolders::folderContents(const QString &folderURL, QList<MediaFile> &files,
                                            QList<MediaSubfolder> &subfolders) const
{
    for (const MediaFolder &folder : m_folders) {
        if (!folder.resolvedURL)
            continue;
        if (*folder.resolvedURL == folderURL) {
            files = folder.files;
            subfolders = folder.subfolders;
            return true;
        }
        if (!isSameOrInside(folderURL, *folder.resolvedURL))
            continue;
        if (const MediaSubfolder *subfolder = subfolderWithURL(folder.subfolders, folderURL)) {
            files = subfolder->files;
            subfolders = subfolder->subfolders;
            return true;
        }
    }
    return false;
}

std::optional<qint64> Page2RegisteredFolders::cachedTotalFileCount(const QString &url) const
{
    for (const MediaFolder &folder : m_folders)
        if (folder.resolvedURL == url)
            return folder.cachedTotalFileCount;
    for (const MediaFolder &folder : m_folders)
        if (std::optional<qint64> count = subfolderCount(folder.subfolders, url))
            return count;
    return std::nullopt;
}

bool Page2RegisteredFolders::isPhase3InProgress(const QString &folderURL) const
{
    for (const MediaFolder &folder : m_folders) {
        if (!folder.resolvedURL || !isSameOrInside(folderURL, *folder.resolvedURL))
            continue;
        if (!folder.isFullyLoaded)
            return true;
        return m_services.registry.backgroundAnalysisFolderIds().contains(folder.id);
    }
    return false;
}

std::optional<SelectedFolderTarget> Page2RegisteredFolders::folderTarget(const QString &url) const
{
    for (const MediaFolder &folder : m_folders)
        if (folder.resolvedURL == url)
            return SelectedFolderTarget{SelectedFolderTarget::Root{folder.id}};
    const MediaFolder *best = nullptr;
    qsizetype bestLength = -1;
    for (const MediaFolder &folder : m_folders) {
        if (!folder.resolvedURL || !isSameOrInside(url, *folder.resolvedURL))
            continue;
        const qsizetype length = folder.resolvedURL->size();
        if (length > bestLength) { // the earlier folder wins a tie
            best = &folder;
            bestLength = length;
        }
    }
    if (!best)
        return std::nullopt;
    return SelectedFolderTarget{SelectedFolderTarget::Subfolder{best->id, url}};
}

} // namespace rc
