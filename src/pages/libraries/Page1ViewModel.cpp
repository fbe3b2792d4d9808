#include "pages/libraries/Page1ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/Log.h"
#include "core/ParallelMap.h"
#include "core/Localizable.h"
#include "model/MediaKind.h"
#include "model/Page2EventBus.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/MediaFileIds.h"
#include "pages/libraries/MediaFileSort.h"
#include "pages/libraries/Page3SnapshotBuilder.h"
#include "platform/VolumeInfo.h"
#include "platform/WhenFinished.h"
#include "relink/AutoRelinkViewModel.h"
#include "storage/Page1EventBus.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {

Page1ViewModel::Page1ViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_libraryNavigator(m_services.clock, kLibrarySettle),
      m_originalMediaNavigator(m_services.clock, kMediaSettle),
      m_symlinkMediaNavigator(m_services.clock, kMediaSettle),
      m_storageUpdateThrottle(kEventThrottle, [this] { deliverStorageUpdates(); }, m_services.clock),
      m_analysisCompletedThrottle(kEventThrottle, [this] { m_autoRelinkCachedLibraryPath.reset(); },
                                  m_services.clock),
      m_folderRemovedThrottle(kEventThrottle, [this] { m_autoRelinkCachedLibraryPath.reset(); }, m_services.clock)
{
    m_utilityPool.setMaxThreadCount(2);
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    if (m_services.makeManageMediaModels)
        m_manageMedia = m_services.makeManageMediaModels();
    installSubscriptions();
    configureNavigators();
}

Page1ViewModel::~Page1ViewModel()
{
    cancelAllTasks();
    m_utilityPool.waitForDone();
}

void Page1ViewModel::installSubscriptions()
{
    connect(&m_services.eventBus, &Page1EventBus::storageUpdated, this, [this](const StorageUpdateEvent &event) {
        // Only the latest record of each library counts; the order of first
        // arrival is kept so that the shown library is painted last when it
        // came last.
        const auto same = std::find_if(m_pendingStorageUpdates.begin(), m_pendingStorageUpdates.end(),
                                       [&](const StorageUpdateEvent &pending) { return pending.key == event.key; });
        if (same != m_pendingStorageUpdates.end())
            *same = event;
        else
            m_pendingStorageUpdates.append(event);
        m_storageUpdateThrottle.trigger();
    });
    connect(&m_services.page2Events, &Page2EventBus::analysisCompleted, this,
            [this] { m_analysisCompletedThrottle.trigger(); });
    connect(&m_services.page2Events, &Page2EventBus::folderRemoved, this,
            [this] { m_folderRemovedThrottle.trigger(); });
    // Queued: the handler sees the folder list after the change.
    connect(&m_services.monitoredFolders, &MonitoredFoldersManager::foldersChanged, this,
            [this] { pruneRemovedFolderStates(); }, Qt::QueuedConnection);
    // The values current now are not a change.
    connect(&m_services.preferences, &AppPreferences::mediaFileSortFieldChanged, this,
            [this] { refreshFilteredFiles(); });
    connect(&m_services.preferences, &AppPreferences::mediaFileSortDirectionChanged, this,
            [this] { refreshFilteredFiles(); });
}

void Page1ViewModel::deliverStorageUpdates()
{
    const QList<StorageUpdateEvent> events = std::exchange(m_pendingStorageUpdates, {});
    for (const StorageUpdateEvent &event : events)
        handleStorageUpdate(event);
}

void Page1ViewModel::configureNavigators()
{
    // The navigators are members: their callbacks die with the model.
    m_libraryNavigator.onImmediateSelect = [this](const QString &url) { setSelectedFileURL(url); };
    m_libraryNavigator.onSettled = [this](const QString &url) { selectLibraryFile(url); };
    m_originalMediaNavigator.onImmediateSelect = [this](const QUuid &) { setSelectedSymlinkFileIds({}); };
    m_originalMediaNavigator.onSettled = [this](const QUuid &id) { selectMediaFile(id, false); };
    m_symlinkMediaNavigator.onImmediateSelect = [this](const QUuid &id) { setSelectedSymlinkFileIds({id}); };
    m_symlinkMediaNavigator.onSettled = [this](const QUuid &id) { selectMediaFile(id, true); };
}

QList<SettlingNavigator *> Page1ViewModel::settlingNavigators() const
{
    auto *self = const_cast<Page1ViewModel *>(this);
    return {&self->m_libraryNavigator, &self->m_originalMediaNavigator, &self->m_symlinkMediaNavigator};
}

// ---- setters -------------------------------------------------------------------------------

void Page1ViewModel::setSelectedLibrary(std::optional<FCPLibraryInfo> value)
{
    assign(m_selectedLibrary, std::move(value), &Page1ViewModel::selectedLibraryChanged);
}
void Page1ViewModel::setSelectedFileURL(std::optional<QString> value)
{
    assign(m_selectedFileURL, std::move(value), &Page1ViewModel::selectedFileURLChanged);
}
void Page1ViewModel::setSelectedMediaFile(std::optional<FCPMediaFile> value)
{
    assign(m_selectedMediaFile, std::move(value), &Page1ViewModel::selectedMediaFileChanged);
}
void Page1ViewModel::setSelectedSymlinkFileIds(QSet<QUuid> value)
{
    assign(m_selectedSymlinkFileIds, std::move(value), &Page1ViewModel::selectedSymlinkFileIdsChanged);
}
void Page1ViewModel::setIsLoadingOriginals(bool value)
{
    assign(m_isLoadingOriginals, value, &Page1ViewModel::isLoadingOriginalsChanged);
}
void Page1ViewModel::setIsLoadingSymlinks(bool value)
{
    assign(m_isLoadingSymlinks, value, &Page1ViewModel::isLoadingSymlinksChanged);
}
void Page1ViewModel::setMediaFilter(MediaFilter value)
{
    assign(m_mediaFilter, std::move(value), &Page1ViewModel::mediaFilterChanged);
    refreshFilteredFiles();
}
void Page1ViewModel::setValidSymlinkCount(std::optional<qint64> value)
{
    assign(m_validSymlinkCount, value, &Page1ViewModel::validSymlinkCountChanged);
}
void Page1ViewModel::setRequestFullScreenToggle(bool value)
{
    assign(m_requestFullScreenToggle, value, &Page1ViewModel::requestFullScreenToggleChanged);
}
void Page1ViewModel::setBrokenSymlinkIds(QSet<QUuid> value)
{
    assign(m_brokenSymlinkIds, std::move(value), &Page1ViewModel::brokenSymlinkIdsChanged);
}
void Page1ViewModel::setUnmountedVolumeSymlinkIds(QSet<QUuid> value)
{
    assign(m_unmountedVolumeSymlinkIds, std::move(value), &Page1ViewModel::unmountedVolumeSymlinkIdsChanged);
}
void Page1ViewModel::setUnmountedVolumeNames(QHash<QUuid, QString> value)
{
    assign(m_unmountedVolumeNames, std::move(value), &Page1ViewModel::unmountedVolumeNamesChanged);
}
void Page1ViewModel::setIsCheckingBrokenSymlinks(bool value)
{
    assign(m_isCheckingBrokenSymlinks, value, &Page1ViewModel::isCheckingBrokenSymlinksChanged);
}
void Page1ViewModel::setMissingFileIds(QSet<QUuid> value)
{
    assign(m_missingFileIds, std::move(value), &Page1ViewModel::missingFileIdsChanged);
}
void Page1ViewModel::setMissingLibraryPaths(QSet<QString> value)
{
    assign(m_missingLibraryPaths, std::move(value), &Page1ViewModel::missingLibraryPathsChanged);
}
void Page1ViewModel::setShowAutoRelinkSheet(bool value)
{
    assign(m_showAutoRelinkSheet, value, &Page1ViewModel::showAutoRelinkSheetChanged);
}
void Page1ViewModel::setActiveKeyboardSection(FocusSection value)
{
    assign(m_activeKeyboardSection, value, &Page1ViewModel::activeKeyboardSectionChanged);
}
void Page1ViewModel::setFolderFileLists(QHash<QUuid, QList<QString>> value)
{
    assign(m_folderFileLists, std::move(value), &Page1ViewModel::folderFileListsChanged);
}
void Page1ViewModel::setFolderAnalysisStates(QHash<QUuid, QHash<QString, LibraryAnalysisState>> value)
{
    assign(m_folderAnalysisStates, std::move(value), &Page1ViewModel::folderAnalysisStatesChanged);
}
void Page1ViewModel::setFolderStorageData(QHash<QUuid, QHash<QString, StoredLibraryData>> value)
{
    assign(m_folderStorageData, std::move(value), &Page1ViewModel::folderStorageDataChanged);
}
void Page1ViewModel::setPrewarmingFolderIds(QSet<QUuid> value)
{
    assign(m_prewarmingFolderIds, std::move(value), &Page1ViewModel::prewarmingFolderIdsChanged);
}
void Page1ViewModel::setPrewarmingProgressByLibrary(QHash<QString, double> value)
{
    assign(m_prewarmingProgressByLibrary, std::move(value), &Page1ViewModel::prewarmingProgressByLibraryChanged);
}
void Page1ViewModel::setIsBulkAddingMonitoringFolders(bool value)
{
    assign(m_isBulkAddingMonitoringFolders, value, &Page1ViewModel::isBulkAddingMonitoringFoldersChanged);
}
void Page1ViewModel::setIsQuickScanActive(bool value)
{
    assign(m_isQuickScanActive, value, &Page1ViewModel::isQuickScanActiveChanged);
}
void Page1ViewModel::setShowQuickScanCancelAlert(bool value)
{
    assign(m_showQuickScanCancelAlert, value, &Page1ViewModel::showQuickScanCancelAlertChanged);
}
void Page1ViewModel::setQuickScanMessage(std::optional<QString> value)
{
    assign(m_quickScanMessage, std::move(value), &Page1ViewModel::quickScanMessageChanged);
}

// ---- lists and filter ----------------------------------------------------------------------

// The very list again (a record announced anew shares its lists): the shown
// list, refiltered on every change of the filter or the sort, and the link
// display folders already follow it. The lists change only here, so the same
// data and size mean the same files.
void Page1ViewModel::applyOriginalFiles(QList<FCPMediaFile> files)
{
    const bool sameList = files.constData() == m_originalFiles.constData() && files.size() == m_originalFiles.size();
    assign(m_originalFiles, std::move(files), &Page1ViewModel::originalFilesChanged);
    if (sameList)
        emit filteredOriginalFilesChanged();
    else
        assignFreeingElsewhere(m_filteredOriginalFiles, filteredMediaFiles(m_originalFiles),
               &Page1ViewModel::filteredOriginalFilesChanged);
}

void Page1ViewModel::applySymlinkedFiles(QList<FCPMediaFile> files)
{
    const bool sameList = files.constData() == m_symlinkedFiles.constData() && files.size() == m_symlinkedFiles.size();
    assign(m_symlinkedFiles, std::move(files), &Page1ViewModel::symlinkedFilesChanged);
    if (sameList) {
        emit symlinkDisplayPathMapChanged();
        emit filteredSymlinkedFilesChanged();
        return;
    }
    rebuildSymlinkDisplayPathMap();
    assignFreeingElsewhere(m_filteredSymlinkedFiles, filteredMediaFiles(m_symlinkedFiles),
           &Page1ViewModel::filteredSymlinkedFilesChanged);
}

void Page1ViewModel::rebuildSymlinkDisplayPathMap()
{
    // A record that comes again names mostly the same targets: their
    // display folders are looked up instead of resolved and formatted again.
    if (m_displayFolders.size() > MediaSortKeyCache::kLimit)
        m_displayFolders.clear();
    // Looked up, and the new ones made, in parallel chunks (the cache is only
    // read there); the map is then filled in one pass and the new ones kept.
    struct Folder {
        const QString *known = nullptr;
        QString key; // for a new one only
        std::optional<QString> made;
    };
    const QList<FCPMediaFile> &links = m_symlinkedFiles;
    const qsizetype count = links.size();
    std::vector<Folder> folders(static_cast<size_t>(count));
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    constexpr qsizetype kChunk = 4096;
    parallelFor((count + kChunk - 1) / kChunk, [&](qsizetype chunk) {
        const qsizetype end = std::min(count, (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            const FCPMediaFile &file = links.at(i);
            if (!file.isSymlink || !file.symlinkTarget)
                continue;
            const QString &target = *file.symlinkTarget;
            Folder &folder = folders[size_t(i)];
            // A relative target depends on the link's folder as well.
            const bool absolute = target.startsWith(u'/');
            const auto known = std::as_const(m_displayFolders).constFind(absolute ? target : file.url + u'\n' + target);
            if (known != m_displayFolders.cend()) {
                folder.known = &known.value();
            } else {
                folder.key = absolute ? target : file.url + u'\n' + target;
                folder.made = linkTargetDisplayFolder(file, volumesFolder);
            }
        }
    });
    // New ones join the cache only after the pass: growing it would move the
    // texts found. A target twice in this record is made twice, kept once.
    QHash<QString, QString> fresh;
    QHash<QUuid, QString> map;
    map.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Folder &folder = folders[size_t(i)];
        if (folder.known) {
            map.insert(links.at(i).id, *folder.known);
        } else if (folder.made) {
            auto kept = fresh.constFind(folder.key);
            if (kept == fresh.cend())
                kept = fresh.insert(folder.key, *folder.made);
            map.insert(links.at(i).id, kept.value());
        }
    }
    m_displayFolders.insert(fresh);
    assignFreeingElsewhere(m_symlinkDisplayPathMap, std::move(map), &Page1ViewModel::symlinkDisplayPathMapChanged);
}

void Page1ViewModel::refreshFilteredFiles()
{
    assignFreeingElsewhere(m_filteredOriginalFiles, filteredMediaFiles(m_originalFiles), &Page1ViewModel::filteredOriginalFilesChanged);
    assignFreeingElsewhere(m_filteredSymlinkedFiles, filteredMediaFiles(m_symlinkedFiles),
           &Page1ViewModel::filteredSymlinkedFilesChanged);
}

QList<FCPMediaFile> Page1ViewModel::filteredMediaFiles(const QList<FCPMediaFile> &files) const
{
    switch (m_mediaFilter.kind()) {
    case MediaFilter::Case::all:
        return sortMediaFiles(files, m_services.preferences, &m_sortKeys);
    case MediaFilter::Case::mediaType: {
        const MediaKind kind = *m_mediaFilter.mediaKind();
        return sortMediaFiles(
            files, [kind](const FCPMediaFile &file) { return file.mediaType == kind; }, m_services.preferences,
            &m_sortKeys);
    }
    case MediaFilter::Case::event: {
        // Both slashes: an event folder "Event 1" does not take the files of
        // "Event 12". A link is filtered by its own path, not its target's.
        const QString &eventPath = m_mediaFilter.eventData()->url;
        const QString pattern = u'/' + eventPath.section(u'/', -1, -1, QString::SectionSkipEmpty) + u'/';
        return sortMediaFiles(
            files, [&pattern](const FCPMediaFile &file) { return file.url.contains(pattern); },
            m_services.preferences, &m_sortKeys);
    }
    }
    return files;
}

void Page1ViewModel::toggleMediaTypeFilter(MediaKind kind)
{
    const MediaFilter pressed = MediaFilter::mediaType(kind);
    setMediaFilter(m_mediaFilter == pressed ? MediaFilter::all() : pressed);
}

bool Page1ViewModel::isSelectedLibraryBusy() const
{
    if (!m_selectedLibrary)
        return false;
    const QString &url = m_selectedLibrary->url;
    if (m_prewarmingProgressByLibrary.contains(url))
        return true;
    for (const auto &states : m_folderAnalysisStates) {
        const auto state = states.constFind(url);
        if (state != states.cend()
            && (state.value() == LibraryAnalysisState::loading || state.value() == LibraryAnalysisState::analyzing))
            return true;
    }
    return false;
}

void Page1ViewModel::refreshReadyLibraryFiles()
{
    QList<QString> ready;
    for (const MonitoredFolder &folder : m_services.monitoredFolders.sortedFolders()) {
        const QHash<QString, LibraryAnalysisState> states = m_folderAnalysisStates.value(folder.id);
        for (const QString &url : m_folderFileLists.value(folder.id)) {
            const auto state = states.constFind(url);
            if (state != states.cend()
                && (state.value() == LibraryAnalysisState::completed || state.value() == LibraryAnalysisState::stored))
                ready.append(url);
        }
    }
    assign(m_cachedAllReadyLibraryFiles, std::move(ready), &Page1ViewModel::cachedAllReadyLibraryFilesChanged);
    m_libraryNavigator.setItems(m_cachedAllReadyLibraryFiles);
}

// ---- selection -----------------------------------------------------------------------------

void Page1ViewModel::selectLibraryFile(const QString &url)
{
    if (m_prewarmingProgressByLibrary.contains(url)) {
        logLine(QStringLiteral("⏱️ [P1-UI] selectLibraryFile 가드: 분석 진행 중 — 무시 ") + QFileInfo(url).fileName());
        return;
    }
    setActiveKeyboardSection(FocusSection::library);
    m_activeMediaNavigator = nullptr;
    setSelectedFileURL(url);
    for (auto folder = m_folderFileLists.cbegin(); folder != m_folderFileLists.cend(); ++folder) {
        if (!folder.value().contains(url))
            continue;
        const auto records = m_folderStorageData.constFind(folder.key());
        if (records == m_folderStorageData.cend())
            continue;
        const auto record = records->constFind(url);
        if (record != records->cend()) {
            setSelectedLibrary(record->info);
            break;
        }
    }
    const QUuid token = QUuid::createUuid();
    m_librarySelectionToken = token;
    QPointer<Page1ViewModel> self(this);
    QFuture<bool> exists = QtConcurrent::run([url] { return QFileInfo::exists(url); });
    platform::whenFinished(exists, this, [self, token, url](bool present) {
        if (!self || self->m_librarySelectionToken != token || present)
            return;
        if (!self->m_missingLibraryPaths.contains(url)) {
            QSet<QString> missing = self->m_missingLibraryPaths;
            missing.insert(url);
            self->setMissingLibraryPaths(std::move(missing));
        }
    });
}

void Page1ViewModel::selectMediaFile(const QUuid &id, bool fromSymlinks)
{
    const QList<FCPMediaFile> &list = fromSymlinks ? m_filteredSymlinkedFiles : m_filteredOriginalFiles;
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const FCPMediaFile &file) { return file.id == id; });
    if (found == list.cend())
        return;
    const FCPMediaFile file = *found;
    setSelectedMediaFile(file);
    setSelectedSymlinkFileIds(file.isSymlink ? QSet<QUuid>{id} : QSet<QUuid>{});
    const QUuid token = QUuid::createUuid();
    m_mediaSelectionToken = token;
    const std::optional<QString> libraryPath =
        m_selectedLibrary ? std::optional<QString>(m_selectedLibrary->url) : std::nullopt;
    // A relative target resolves against the link's own folder, not the
    // process's working folder.
    const QString probe = file.isSymlink && file.symlinkTarget ? *resolvedLinkTarget(file) : file.url;
    QFuture<bool> exists = QtConcurrent::run([probe] {
        const QFileInfo info(probe);
        const QString canonical = info.canonicalFilePath();
        return !canonical.isEmpty() && QFileInfo::exists(canonical);
    });
    QPointer<Page1ViewModel> self(this);
    platform::whenFinished(exists, this, [self, token, file, libraryPath, probe](bool present) {
        if (!self || self->m_mediaSelectionToken != token)
            return;
        if (present != !self->m_missingFileIds.contains(file.id)) {
            QSet<QUuid> missing = self->m_missingFileIds;
            if (present)
                missing.remove(file.id);
            else
                missing.insert(file.id);
            self->setMissingFileIds(std::move(missing));
        }
        if (file.isSymlink && libraryPath && file.symlinkTarget)
            LibrarySymlinkResolution::recordFileLocation(self->m_services.libraryStore, *libraryPath, file.id, probe,
                                                        present);
    });
}

void Page1ViewModel::selectSymlinkFile(const QUuid &id)
{
    const auto found = std::find_if(m_symlinkedFiles.cbegin(), m_symlinkedFiles.cend(),
                                    [&](const FCPMediaFile &file) { return file.id == id; });
    if (found == m_symlinkedFiles.cend())
        return;
    setSelectedSymlinkFileIds({id});
    setSelectedMediaFile(*found);
}

void Page1ViewModel::revealMediaFile(const QString &url)
{
    const auto byUrl = [&](const FCPMediaFile &file) { return file.url == url; };
    if (const auto original = std::find_if(m_originalFiles.cbegin(), m_originalFiles.cend(), byUrl);
        original != m_originalFiles.cend()) {
        setSelectedSymlinkFileIds({});
        setSelectedMediaFile(*original);
        m_originalMediaNavigator.select(original->id);
        m_symlinkMediaNavigator.select(std::nullopt);
        setActiveKeyboardSection(FocusSection::media);
        m_activeMediaNavigator = &m_originalMediaNavigator;
        return;
    }
    if (const auto link = std::find_if(m_symlinkedFiles.cbegin(), m_symlinkedFiles.cend(), byUrl);
        link != m_symlinkedFiles.cend()) {
        setSelectedSymlinkFileIds({link->id});
        setSelectedMediaFile(*link);
        m_symlinkMediaNavigator.select(link->id);
        m_originalMediaNavigator.select(std::nullopt);
        setActiveKeyboardSection(FocusSection::media);
        m_activeMediaNavigator = &m_symlinkMediaNavigator;
    }
}

void Page1ViewModel::syncMediaNavigatorItems()
{
    m_originalMediaNavigator.setItems(mediaFileIds(m_filteredOriginalFiles));
    m_symlinkMediaNavigator.setItems(mediaFileIds(m_filteredSymlinkedFiles));
}

// ---- keys ----------------------------------------------------------------------------------

bool Page1ViewModel::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    if (extendSelection)
        return false;
    if (m_activeKeyboardSection == FocusSection::library) {
        switch (direction) {
        case ArrowDirection::up:
        case ArrowDirection::down:
            if (m_libraryNavigator.items().isEmpty())
                return false;
            if (direction == ArrowDirection::up)
                m_libraryNavigator.selectPrevious();
            else
                m_libraryNavigator.selectNext();
            return true;
        case ArrowDirection::left:
            return true;
        case ArrowDirection::right:
            syncMediaNavigatorItems();
            if (!m_filteredOriginalFiles.isEmpty()) {
                setActiveKeyboardSection(FocusSection::media);
                m_activeMediaNavigator = &m_originalMediaNavigator;
                m_symlinkMediaNavigator.select(std::nullopt);
                m_originalMediaNavigator.syncCurrentIndex(m_filteredOriginalFiles.first().id);
            } else if (!m_filteredSymlinkedFiles.isEmpty()) {
                setActiveKeyboardSection(FocusSection::media);
                m_activeMediaNavigator = &m_symlinkMediaNavigator;
                m_originalMediaNavigator.select(std::nullopt);
                m_symlinkMediaNavigator.syncCurrentIndex(m_filteredSymlinkedFiles.first().id);
            }
            return true;
        }
        return false;
    }
    switch (direction) {
    case ArrowDirection::up:
        if (!m_activeMediaNavigator)
            return true;
        if (m_activeMediaNavigator == &m_symlinkMediaNavigator && m_symlinkMediaNavigator.currentIndex() == 0
            && !m_filteredOriginalFiles.isEmpty()) {
            m_symlinkMediaNavigator.select(std::nullopt);
            m_activeMediaNavigator = &m_originalMediaNavigator;
            m_originalMediaNavigator.syncCurrentIndex(m_filteredOriginalFiles.last().id);
        } else {
            m_activeMediaNavigator->selectPrevious();
        }
        return true;
    case ArrowDirection::down:
        if (!m_activeMediaNavigator)
            return true;
        if (m_activeMediaNavigator == &m_originalMediaNavigator
            && m_originalMediaNavigator.currentIndex() == m_originalMediaNavigator.items().size() - 1
            && !m_filteredSymlinkedFiles.isEmpty()) {
            m_originalMediaNavigator.select(std::nullopt);
            m_activeMediaNavigator = &m_symlinkMediaNavigator;
            m_symlinkMediaNavigator.syncCurrentIndex(m_filteredSymlinkedFiles.first().id);
        } else {
            m_activeMediaNavigator->selectNext();
        }
        return true;
    case ArrowDirection::left:
        setSelectedMediaFile(std::nullopt);
        setSelectedSymlinkFileIds({});
        m_originalMediaNavigator.select(std::nullopt);
        m_symlinkMediaNavigator.select(std::nullopt);
        m_activeMediaNavigator = nullptr;
        setActiveKeyboardSection(FocusSection::library);
        return true;
    case ArrowDirection::right:
        return true;
    }
    return false;
}

bool Page1ViewModel::handleSpaceKey()
{
    if (!m_selectedMediaFile)
        return false;
    assign(m_togglePlayback, !m_togglePlayback, &Page1ViewModel::togglePlaybackChanged);
    return true;
}

// ---- tasks ---------------------------------------------------------------------------------

void Page1ViewModel::replaceTask(std::optional<CancellationToken> &slot, const CancellationToken &token)
{
    if (slot)
        slot->cancel();
    slot = token;
}

void Page1ViewModel::cancelAllTasks()
{
    for (std::optional<CancellationToken> *slot :
         {&m_libraryPipelineTask, &m_rescanLinkResolutionTask, &m_mountStateRecheckTask, &m_refreshSizeTask,
          &m_refreshRelinkTask}) {
        if (*slot)
            (*slot)->cancel();
        slot->reset();
    }
    m_volumeSubscriptions.reset();
}

} // namespace rc
