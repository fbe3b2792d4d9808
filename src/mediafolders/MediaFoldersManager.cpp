#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/StructurePiecesAhead.h"

#include "core/AnalysisTaskManager.h"
#include "core/Log.h"
#include "core/VolumeEventService.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/AnalysisCheckpointStore.h"
#include "mediafolders/CheckpointRestore.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/FolderRegistration.h"
#include "mediafolders/FolderRemoval.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderListStore.h"
#include "mediafolders/MediaFolderScanner.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MetadataPreloadHooks.h"
#include "mediafolders/RegistryRestore.h"
#include "mediafolders/StateRevisionThrottle.h"
#include "mediafolders/SubfolderAnalysisCache.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/TerminationFlush.h"

#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace rc {

// ---- creation -------------------------------------------------------------------

MediaFoldersManager &MediaFoldersManager::shared()
{
    static MediaFoldersManager instance(Services{
        Clock::system(),
        FolderAnalysisStorageManager::shared(),
        FileAnalysisStorageManager::shared(),
        MediaFolderStructureStorageManager::shared(),
        GlobalFileMetadataCache::shared(),
        P2RestartProfiler::shared(),
        MediaFolderEventBus::shared(),
        CrossStoreDirtyQueue::shared(),
        AnalysisTaskManager::shared(),
        &VolumeEventService::shared(),
    });
    static const bool installed = [] {
        installMediaFolderRegistryView(&instance);
        MediaFolderScanner::sharedFor(instance); // a registered folder gets scanned
        return true;
    }();
    Q_UNUSED(installed);
    return instance;
}

MediaFoldersManager::MediaFoldersManager(Services services, QObject *parent)
    : MediaFoldersService(parent), m_services(services),
      m_throttle(std::make_unique<StateRevisionThrottle>(services.clock, [this] { incrementStateRevision(); })),
      m_expansion(new FolderExpansionState(this))
{
    const auto resetting = [this] { return m_factoryResetInProgress; };
    m_listStore = std::make_unique<MediaFolderListStore>(
        services.clock, MediaFolderListStore::Hooks{[this] { return m_folders; }, resetting, [this] {
                                                        return scanning().hasScanTasks() || analysis().hasAnalysisTasks();
                                                    }});
    m_checkpoints = std::make_unique<AnalysisCheckpointStore>(services.clock, resetting);
    m_subfolderCache = std::make_unique<SubfolderAnalysisCache>(services.clock, resetting);
    m_restore = std::make_unique<RegistryRestore>(*this);
    m_registration = std::make_unique<FolderRegistration>(*this);
    m_removal = std::make_unique<FolderRemoval>(*this);

    connect(m_expansion, &FolderExpansionState::expandedFolderIDsChanged, this,
            &MediaFoldersService::expandedFolderIDsChanged);
    connect(m_expansion, &FolderExpansionState::expandedSubfolderPathsChanged, this,
            &MediaFoldersService::expandedSubfolderPathsChanged);
    connect(m_expansion, &FolderExpansionState::userChanged, this, &MediaFoldersManager::saveUIStateAsync);

    subscribeToVolumeEvents();
    m_terminateObserver = new QObject(this);
    TerminationFlush::shared().add(m_terminateObserver, [this] { flushAtTermination(); });
}

MediaFoldersManager::~MediaFoldersManager()
{
    waitForConversions();
    if (mediaFolderRegistryView() == this)
        installMediaFolderRegistryView(nullptr);
}

void MediaFoldersManager::subscribeToVolumeEvents()
{
    VolumeEventService *events = m_services.volumeEvents;
    if (!events)
        return;
    // One task per event, nothing merged; the registry republishes first.
    connect(events, &VolumeEventService::volumeMounted, this, [this](const QString &mountPoint) {
        emit volumeMounted(mountPoint);
        scanning().handleVolumeMounted(mountPoint);
    });
    connect(events, &VolumeEventService::volumeUnmounted, this, [this](const QString &mountPoint) {
        emit volumeUnmounted(mountPoint);
        scanning().handleVolumeUnmounted(mountPoint);
    });
}

MediaFolderScanning &MediaFoldersManager::scanning() const
{
    static MediaFolderScanning none;
    return m_services.scanning ? *m_services.scanning : none;
}

FolderAnalysisLaunching &MediaFoldersManager::analysis() const
{
    static FolderAnalysisLaunching none;
    return m_services.analysis ? *m_services.analysis : none;
}

FileUsageHooks &MediaFoldersManager::usage() const
{
    static FileUsageHooks none;
    return m_services.usage ? *m_services.usage : none;
}

MetadataPreloadHooks &MediaFoldersManager::metadata() const
{
    static MetadataPreloadHooks none;
    return m_services.metadata ? *m_services.metadata : none;
}

// ---- published state ----------------------------------------------------------------

QSet<QUuid> MediaFoldersManager::expandedFolderIDs() const
{
    return m_expansion->expandedFolderIDs();
}

QSet<QString> MediaFoldersManager::expandedSubfolderPaths() const
{
    return m_expansion->expandedSubfolderPaths();
}

QList<MediaFolderLightweightState> MediaFoldersManager::lightweightStates() const
{
    QList<MediaFolderLightweightState> states;
    states.reserve(m_folders.size());
    for (const MediaFolder &folder : m_folders)
        states.append(MediaFolderLightweightState::of(folder));
    return states;
}

void MediaFoldersManager::emitFoldersChanged()
{
    emit foldersChanged();
}

void MediaFoldersManager::setFolders(QList<MediaFolder> folders)
{
    m_folders = std::move(folders);
    emitFoldersChanged();
}

void MediaFoldersManager::appendFolder(MediaFolder folder)
{
    m_folders.append(std::move(folder));
    emitFoldersChanged();
}

bool MediaFoldersManager::updateFolder(const QUuid &folderId, const std::function<void(MediaFolder &)> &change)
{
    const qsizetype index = indexOfFolder(m_folders, folderId);
    if (index < 0)
        return false;
    updateFolderAt(index, change);
    return true;
}

void MediaFoldersManager::updateFolderAt(qsizetype index, const std::function<void(MediaFolder &)> &change)
{
    change(m_folders[index]);
    emitFoldersChanged();
}

void MediaFoldersManager::removeFoldersWithId(const QUuid &folderId)
{
    if (m_folders.removeIf([&folderId](const MediaFolder &folder) { return folder.id == folderId; }) > 0)
        emitFoldersChanged();
}

void MediaFoldersManager::incrementStateRevision()
{
    ++m_stateRevision; // wraps
    emit stateRevisionChanged(m_stateRevision);
}

void MediaFoldersManager::bumpStateRevision()
{
    m_throttle->bump();
}

void MediaFoldersManager::beginHighPriorityUIInteraction()
{
    m_throttle->beginHighPriorityInteraction();
}

void MediaFoldersManager::setHighPriorityUIInteraction()
{
    m_throttle->endHighPriorityInteraction();
}

bool MediaFoldersManager::isHighPriorityUIInteractionInProgress() const
{
    return m_throttle->isHighPriorityInteractionInProgress();
}

bool MediaFoldersManager::publishScanProgress(const QString &key, double fraction)
{
    return m_throttle->publishScanProgress(key, fraction);
}

void MediaFoldersManager::setSubfolderAnalysisState(SubfolderStates states)
{
    m_subfolderAnalysisState = std::move(states);
    emit subfolderAnalysisStateChanged();
    ++m_subfolderAnalysisRevisionCounter;
    m_subfolderAnalysisSummary = {m_subfolderAnalysisRevisionCounter, m_subfolderAnalysisState.size()};
    emit subfolderAnalysisSummaryChanged(m_subfolderAnalysisSummary);
}

void MediaFoldersManager::setScanComplete()
{
    if (m_isScanComplete)
        return;
    m_isScanComplete = true;
    emit isScanCompleteChanged();
}

void MediaFoldersManager::setFolderStructureRestored()
{
    if (m_isFolderStructureRestored)
        return;
    m_isFolderStructureRestored = true;
    emit isFolderStructureRestoredChanged();
}

void MediaFoldersManager::addPauseReason(const QUuid &folderId, const QString &reason)
{
    m_pauseReasons.insert(folderId, reason);
    if (!m_pausedTasks.contains(folderId)) {
        m_pausedTasks.insert(folderId);
        emit pausedTasksChanged();
    }
}

void MediaFoldersManager::clearPause(const QUuid &folderId)
{
    m_pauseReasons.remove(folderId);
    if (m_pausedTasks.remove(folderId))
        emit pausedTasksChanged();
}

quint64 MediaFoldersManager::raiseFolderSaveGeneration(const QUuid &folderId)
{
    quint64 &generation = m_folderSaveGeneration[folderId];
    return ++generation;
}

void MediaFoldersManager::addBackgroundAnalysisFolders(const QList<QUuid> &folderIds)
{
    for (const QUuid &folderId : folderIds)
        m_backgroundAnalysisFolderIds.insert(folderId);
    emit backgroundAnalysisFolderIdsChanged();
}

void MediaFoldersManager::removeBackgroundAnalysisFolder(const QUuid &folderId)
{
    if (m_backgroundAnalysisFolderIds.remove(folderId))
        emit backgroundAnalysisFolderIdsChanged();
}

// ---- restore, registration, removal -----------------------------------------------------

QCoro::Task<> MediaFoldersManager::loadFolders()
{
    return m_restore->loadFolders();
}

QCoro::Task<> MediaFoldersManager::restoreLightweight(LightRestoreProgress progress)
{
    return m_restore->restoreLightweight(std::move(progress));
}

QCoro::Task<> MediaFoldersManager::restoreFull(FolderProgress progress)
{
    return m_restore->restoreFull(std::move(progress));
}

QCoro::Task<std::expected<MediaFolder, MediaFolderError>> MediaFoldersManager::addFolder(QString path)
{
    return m_registration->addFolder(std::move(path));
}

QCoro::Task<std::expected<MediaFolder, MediaFolderError>> MediaFoldersManager::registerFolder(QUuid folderId,
                                                                                               QString path,
                                                                                               bool refresh)
{
    return m_registration->registerFolder(folderId, std::move(path), refresh);
}

QCoro::Task<std::expected<void, MediaFolderError>> MediaFoldersManager::refreshFolder(QUuid folderId)
{
    return m_registration->refreshFolder(folderId);
}

void MediaFoldersManager::removeFolder(const QUuid &folderId)
{
    m_removal->removeFolder(folderId);
}

void MediaFoldersManager::removeFolderState(const QUuid &folderId, const std::optional<MediaFolder> &snapshot,
                                            const std::optional<QString> &folderPath, bool removeFromList)
{
    m_removal->removeFolderState(folderId, snapshot, folderPath, removeFromList);
}

QCoro::Task<> MediaFoldersManager::purgeStoredData(std::optional<MediaFolder> snapshot, QUuid folderId,
                                                   std::optional<QString> folderPath)
{
    return m_removal->purgeStoredData(std::move(snapshot), folderId, std::move(folderPath));
}

void MediaFoldersManager::factoryReset()
{
    m_factoryResetInProgress = true;
    delete m_terminateObserver; // no flush at termination any more
    analysis().cancelPrefetch();
    scanning().cancelAllScans();
    analysis().cancelAllAnalyses();
    m_listStore->cancelListSaves();
    m_checkpoints->cancelPendingSave();
    m_listStore->cancelUIStateSave();
    m_subfolderCache->cancelPendingSave();
    m_restore->cancel();
    m_throttle->cancelPending();
    const bool hadPause = !m_pausedTasks.isEmpty();
    m_pausedTasks.clear();
    m_pauseReasons.clear();
    if (hadPause)
        emit pausedTasksChanged();
    if (m_services.taskManager.ownerStates().value(AnalysisOwner::page2).isAnalyzing)
        m_services.taskManager.cancelAnalysis(AnalysisOwner::page2);
    metadata().cancelAll();
    setFolders({});
    m_subfolderCache->clear();
}

// ---- lookups and expansion ----------------------------------------------------------

std::optional<MediaFolder> MediaFoldersManager::folderAtPath(const QString &path) const
{
    return rc::folderAtPath(m_folders, path);
}

QStringList MediaFoldersManager::registeredFolderPaths() const
{
    return rc::registeredFolderPaths(m_folders);
}

QList<MediaFolder> MediaFoldersManager::foldersOnSameVolume(const QUuid &folderId) const
{
    return rc::foldersOnSameVolume(m_folders, folderId);
}

void MediaFoldersManager::setNeedsGlobalAnalysis(const QUuid &folderId, std::optional<bool> needs)
{
    const qsizetype index = indexOfFolder(m_folders, folderId);
    if (index < 0)
        return;
    if (needs)
        updateFolderAt(index, [needs](MediaFolder &folder) { folder.needsGlobalAnalysis = *needs; });
    bumpStateRevision();
}

void MediaFoldersManager::applyLocalVolumeFlags(const QHash<QUuid, bool> &flags)
{
    bool changed = false;
    for (auto it = flags.cbegin(); it != flags.cend(); ++it) {
        const qsizetype index = indexOfFolder(m_folders, it.key());
        if (index < 0 || m_folders.at(index).isLocalVolume == it.value())
            continue;
        const bool local = it.value();
        updateFolderAt(index, [local](MediaFolder &folder) { folder.isLocalVolume = local; });
        changed = true;
    }
    if (!changed)
        return;
    saveAsync();
    bumpStateRevision();
}

void MediaFoldersManager::toggleFolderExpanded(const QUuid &folderId)
{
    m_expansion->toggleFolderExpanded(m_folders, folderId);
}

void MediaFoldersManager::toggleSubfolderExpanded(const QString &subfolderPath)
{
    m_expansion->toggleSubfolderExpanded(subfolderPath);
}

bool MediaFoldersManager::hasCollapsedFolderTree(const QUuid &folderId) const
{
    return m_expansion->hasCollapsedFolderTree(m_folders, folderId);
}

bool MediaFoldersManager::hasCollapsedSubfolderTree(const QUuid &folderId, const QString &subfolderPath) const
{
    return m_expansion->hasCollapsedSubfolderTree(m_folders, folderId, subfolderPath);
}

bool MediaFoldersManager::isFolderTreeExpanded(const QUuid &folderId) const
{
    return firstFolderWithId(m_folders, folderId) && !hasCollapsedFolderTree(folderId);
}

bool MediaFoldersManager::isSubfolderTreeExpanded(const QUuid &folderId, const QString &subfolderPath) const
{
    const MediaFolder *folder = firstFolderWithId(m_folders, folderId);
    return folder && findSubfolder(folder->subfolders, subfolderPath) &&
           !hasCollapsedSubfolderTree(folderId, subfolderPath);
}

void MediaFoldersManager::setFolderTreeExpanded(const QUuid &folderId, bool expanded)
{
    m_expansion->setFolderTreeExpanded(m_folders, folderId, expanded);
}

void MediaFoldersManager::setSubfolderTreeExpanded(const QUuid &folderId, const QString &subfolderPath,
                                                   bool expanded)
{
    m_expansion->setSubfolderTreeExpanded(m_folders, folderId, subfolderPath, expanded);
}

// ---- files: folder list, UI state, checkpoints --------------------------------------------

void MediaFoldersManager::saveSynchronously()
{
    m_listStore->saveSynchronously();
}

void MediaFoldersManager::saveAsync()
{
    m_listStore->saveAsync();
}

void MediaFoldersManager::scheduleDeferredRegistrationSave()
{
    m_listStore->scheduleDeferredRegistrationSave();
}

void MediaFoldersManager::saveUIStateAsync()
{
    m_listStore->saveUIStateAsync();
}

QList<FolderAnalysisCheckpoint> MediaFoldersManager::takeCheckpoints() const
{
    const QDateTime now = m_services.clock.now();
    QList<FolderAnalysisCheckpoint> checkpoints;
    checkpoints.reserve(m_folders.size());
    for (const MediaFolder &folder : m_folders)
        checkpoints.append(FolderAnalysisCheckpoint::of(folder, now));
    return checkpoints;
}

void MediaFoldersManager::scheduleCheckpointSave()
{
    m_checkpoints->scheduleSave(takeCheckpoints());
}

void MediaFoldersManager::saveCheckpointsSynchronously()
{
    m_checkpoints->saveSynchronously(takeCheckpoints());
}

QCoro::Task<> MediaFoldersManager::loadCheckpoints()
{
    return checkpointrestore::loadCheckpoints(*this);
}

void MediaFoldersManager::resumeUnfinishedFolders()
{
    checkpointrestore::resumeUnfinishedFolders(*this);
}

QCoro::Task<> MediaFoldersManager::launchBackgroundAnalysis(CancellationToken token)
{
    return checkpointrestore::launchBackgroundAnalysis(*this, std::move(token));
}

// ---- subfolder analysis cache -----------------------------------------------------------

QCoro::Task<> MediaFoldersManager::cachedSubfolderAnalysis()
{
    return m_subfolderCache->loadInBackground();
}

void MediaFoldersManager::restoreSubfolderCache()
{
    const QList<SubfolderAnalysisProgress> restored = m_subfolderCache->restore(m_folders);
    for (const SubfolderAnalysisProgress &progress : restored) {
        SubfolderStates states = m_subfolderAnalysisState;
        states.insert(progress.url, progress);
        setSubfolderAnalysisState(std::move(states));
    }
    if (!m_subfolderAnalysisState.isEmpty())
        logLine(QStringLiteral("✅ [SubfolderCache] 복원 완료: ") + QString::number(m_subfolderAnalysisState.size())
                + QStringLiteral("개 항목"));
}

void MediaFoldersManager::updateSubfolderCacheInMemory(const QUuid &folderId)
{
    const MediaFolder *folder = firstFolderWithId(m_folders, folderId);
    m_subfolderCache->update(folderId, folder ? folder->resolvedURL : std::nullopt, m_subfolderAnalysisState,
                             m_services.clock.now());
}

void MediaFoldersManager::removeSubfolderCacheEntry(const QUuid &folderId)
{
    m_subfolderCache->remove(folderId);
}

void MediaFoldersManager::saveSubfolderCacheSynchronously()
{
    m_subfolderCache->saveAtTermination();
}

const QSet<QUuid> &MediaFoldersManager::subfolderAnalysisCacheIndex() const
{
    return m_subfolderCache->index();
}

void MediaFoldersManager::addToSubfolderAnalysisCacheIndex(const QUuid &folderId)
{
    m_subfolderCache->addToIndex(folderId);
}

bool MediaFoldersManager::didLoadSubfolderAnalysisCacheIndex() const
{
    return m_subfolderCache->isLoaded();
}

// ---- folder trees in the structure store ---------------------------------------------

QCoro::Task<> MediaFoldersManager::convertToCacheStatic(MediaFolder folder, quint64 generation, bool force,
                                                        std::shared_ptr<StructurePiecesAhead> ahead)
{
    QPointer<MediaFoldersManager> alive(this);
    const quint64 started = ++m_treeSavesStarted;
    m_treeSavesRunning.insert(started);
    const auto ended = qScopeGuard([alive, started] {
        if (!alive)
            return;
        alive->m_treeSavesRunning.remove(started);
        emit alive->treeSaveEnded();
    });
    const QSet<QString> expanded = m_expansion->expandedSubfolderPaths();
    const QDateTime now = m_services.clock.now();
    // What is stored now (a copy shares its lists): the parts of the tree
    // that did not change are taken from it.
    std::optional<CachedMediaFolderStructure> previous;
    if (const auto it = m_services.structures.memoryStorage().constFind(folder.id);
        it != m_services.structures.memoryStorage().cend())
        previous = *it;
    // The tree walk and the two file-system queries stay off the main thread.
    QFuture<CachedMediaFolderStructure> converting = QtConcurrent::run([folder, expanded, now, previous, ahead] {
        // The folders converted while the walk ran are newer than any
        // stored form, and the pieces written ahead hold them: shared,
        // their runs compare equal at once.
        if (ahead) {
            ahead->walkEnded(); // the last conversions; their writes go on beside this one
            CachedMediaFolderStructure early;
            early.subfolders = ahead->converted();
            if (!early.subfolders.isEmpty())
                return makeCachedStructure(folder, expanded, now, &early);
        }
        return makeCachedStructure(folder, expanded, now, previous ? &*previous : nullptr);
    });
    m_conversions.removeIf([](const QFuture<void> &f) { return f.isFinished(); });
    m_conversions.append(QFuture<void>(converting));
    const CachedMediaFolderStructure structure = co_await converting;
    if (!alive)
        co_return;
    if (!force && folderSaveGeneration(folder.id) != generation) {
        if (ahead)
            m_services.structures.discardPiecesAhead(folder.id, std::move(ahead));
        co_return; // the folder was removed or saved again meanwhile
    }
    m_services.structures.save(folder.id, structure, std::move(ahead));
    m_services.metadataCache.flush();
    usage().flushDuplicateTracker();
}

std::optional<CachedMediaFolderStructure> MediaFoldersManager::loadFromCache(const QUuid &folderId)
{
    std::optional<CachedMediaFolderStructure> structure = m_services.structures.loadStructure(folderId);
    if (structure)
        logLine(QStringLiteral("📂 [loadFromCache] volumeName: ") + structure->volumeName.value_or(QStringLiteral("nil"))
                + QStringLiteral(", relativePath: ") + structure->relativePath.value_or(QStringLiteral("nil")));
    return structure;
}

// ---- termination -----------------------------------------------------------------------

void MediaFoldersManager::flushAtTermination()
{
    if (m_factoryResetInProgress)
        return;
    m_listStore->cancelListSaves();
    // A list never read that holds nothing has nothing to give the stored
    // files: a quit during start-up must not write empty ones over them.
    if (m_didLoadFoldersStorage || !m_folders.isEmpty()) {
        saveSynchronously();
        saveCheckpointsSynchronously();
    }
    saveSubfolderCacheSynchronously();
}

void MediaFoldersManager::waitForConversions()
{
    // A conversion not started yet runs here, on this thread.
    for (QFuture<void> &conversion : m_conversions)
        conversion.waitForFinished();
    m_conversions.clear();
}

QCoro::Task<> MediaFoldersManager::savesDone()
{
    QPointer<MediaFoldersManager> alive(this);
    const quint64 asked = m_treeSavesStarted;
    const auto runningBefore = [this, asked] {
        return std::ranges::any_of(m_treeSavesRunning, [asked](quint64 started) { return started <= asked; });
    };
    while (runningBefore()) {
        co_await qCoro(this, &MediaFoldersManager::treeSaveEnded);
        if (!alive)
            co_return;
    }
    QFuture<void> list = m_listStore->listSaveDone();
    QFuture<void> trees = m_services.structures.fileJobsDone();
    co_await list;
    co_await trees;
}

void MediaFoldersManager::waitForPendingWrites()
{
    waitForConversions();
    m_listStore->waitForPendingWrites();
    m_checkpoints->waitForPendingWrites();
    m_subfolderCache->waitForPendingWrites();
    m_services.structures.waitForPendingWrites();
}

} // namespace rc
