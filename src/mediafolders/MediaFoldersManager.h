#pragma once

#include "core/Clock.h"
#include "mediafolders/FolderAnalysisLaunching.h"
#include "mediafolders/FolderTreeEditResults.h"
#include "mediafolders/MediaFolderRegistryServices.h"
#include "mediafolders/MediaFolderScanning.h"
#include "mediafolders/ScanRecords.h"
#include "model/SubfolderAnalysisProgress.h"
#include "model/CachedMediaFolderStructure.h"
#include "model/MediaFolderError.h"
#include "repositories/MediaFoldersService.h"
#include "storage/MediaFolderRegistryView.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AnalysisCheckpointStore;
class FileUsageHooks;
class FolderExpansionState;
class FolderRegistration;
class FolderRemoval;
class MediaFolderListStore;
class MetadataPreloadHooks;
class RegistryRestore;
class StateRevisionThrottle;
class StructurePiecesAhead;
class SubfolderAnalysisCache;
struct FolderAnalysisCheckpoint;

// The media folders the user registers on page 2: the ordered list with
// their trees, page 2's expansion state, the subfolder-analysis progress and
// cache, and the flags that tell the bootstrap and page 2 how far the restore
// has come. It persists the list, the UI state, the analysis checkpoints and
// the subfolder cache in its own files, each folder's tree in the structure
// store, and restores them at start-up in a light and a full phase.
//
// Main thread: every field changes there, and the asynchronous operations
// suspend and resume there. File work, tree conversion and bookmark creation
// run in background tasks on value copies (the trees are implicitly shared:
// handing one over copies nothing), and their results are applied here.
//
// Each group of operations lives in its own helper (restore, registration,
// removal, the files); this class holds the state, publishes it, and is the
// one entry point the rest of the system calls. The scanning and the folder
// analysis build on it through the seams in Services.
class MediaFoldersManager final : public MediaFoldersService, public MediaFolderRegistryView
{
    Q_OBJECT
public:
    using Services = MediaFolderRegistryServices;

    using SubfolderStates = QHash<QString, SubfolderAnalysisProgress>;
    using AppendResult = rc::AppendResult;
    using RemoveResult = rc::RemoveResult;
    using ScanTarget = rc::ScanTarget;
    using DuplicationCandidate = rc::DuplicationCandidate;
    using PreVolumeMatch = rc::PreVolumeMatch;
    using PreparedMountMatch = rc::PreparedMountMatch;
    // Awaited before the restore goes on: a message key, a detail key, a fraction.
    using LightRestoreProgress = std::function<QCoro::Task<>(QString message, QString detail, double fraction)>;
    using FolderProgress = MediaFolderScanning::FolderProgress;
    using StructureProgress = std::function<QCoro::Task<>(qint64 loaded, qint64 total)>;

    static constexpr std::chrono::milliseconds kStateRevisionInterval{300};

    // The process's registry, wired to the process's stores; it also serves
    // as the stores' view of the registry.
    static MediaFoldersManager &shared();

    // Reads no file; subscribes to the volume events and to termination.
    explicit MediaFoldersManager(Services services, QObject *parent = nullptr);
    ~MediaFoldersManager() override;
    Q_DISABLE_COPY_MOVE(MediaFoldersManager)

    const Services &services() const { return m_services; }
    // The scanning built on the registry installs itself here (nullptr: the
    // seam's defaults again).
    void setScanning(MediaFolderScanning *scanning) { m_services.scanning = scanning; }
    // The subsystems above the registry install themselves the same way, at
    // start-up (nullptr: the seam's defaults again).
    void setAnalysis(FolderAnalysisLaunching *analysis) { m_services.analysis = analysis; }
    void setUsage(FileUsageHooks *usage) { m_services.usage = usage; }
    void setMetadata(MetadataPreloadHooks *metadata) { m_services.metadata = metadata; }
    MediaFolderScanning &scanning() const;
    FolderAnalysisLaunching &analysis() const;
    FileUsageHooks &usage() const;
    MetadataPreloadHooks &metadata() const;

    // ---- published state -------------------------------------------------------
    QList<MediaFolder> folders() const override { return m_folders; }
    const QList<MediaFolder> &folderList() const { return m_folders; }
    quint64 stateRevision() const override { return m_stateRevision; }
    QSet<QUuid> expandedFolderIDs() const override;
    QSet<QString> expandedSubfolderPaths() const override;
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return m_subfolderAnalysisSummary; }
    QList<MediaFolderLightweightState> lightweightStates() const override;
    const SubfolderStates &subfolderAnalysisState() const override { return m_subfolderAnalysisState; }
    quint64 subfolderAnalysisRevisionCounter() const { return m_subfolderAnalysisRevisionCounter; }
    bool isScanComplete() const override { return m_isScanComplete; }
    bool isFolderStructureRestored() const override { return m_isFolderStructureRestored; }
    const QSet<QUuid> &pausedTasks() const override { return m_pausedTasks; }
    const QHash<QUuid, QString> &pauseReasons() const { return m_pauseReasons; }
    const QSet<QUuid> &backgroundAnalysisFolderIds() const override { return m_backgroundAnalysisFolderIds; }
    quint64 folderSaveGeneration(const QUuid &folderId) const { return m_folderSaveGeneration.value(folderId, 0); }
    bool didLoadFoldersStorage() const { return m_didLoadFoldersStorage; }
    bool didBootstrapLoad() const { return m_didBootstrapLoad; }
    bool didResumeCheckpointAfterRestore() const { return m_didResumeCheckpointAfterRestore; }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }

    // ---- changes of the state (the registry's helpers, scanning, analysis) -------
    void setFolders(QList<MediaFolder> folders);
    void appendFolder(MediaFolder folder);
    // Changes the first folder with the id; false when there is none.
    bool updateFolder(const QUuid &folderId, const std::function<void(MediaFolder &)> &change);
    void updateFolderAt(qsizetype index, const std::function<void(MediaFolder &)> &change);
    void removeFoldersWithId(const QUuid &folderId);
    // Observers re-read the folders (a change made inside the trees).
    void announceFoldersChanged() { emitFoldersChanged(); }
    // Adds 1 at once, not throttled (the restore, removals).
    void incrementStateRevision();
    // Adds 1 through the throttle: at most once per 0.3 s, none during a
    // page 2 interaction.
    void bumpStateRevision();
    void beginHighPriorityUIInteraction() override;
    void setHighPriorityUIInteraction() override; // ends the interaction
    bool isHighPriorityUIInteractionInProgress() const override;
    bool publishScanProgress(const QString &key, double fraction);
    // Every assignment raises the revision counter and republishes the summary.
    void setSubfolderAnalysisState(SubfolderStates states);
    void setScanComplete();
    void setFolderStructureRestored();
    void setDidLoadFoldersStorage() { m_didLoadFoldersStorage = true; }
    void setDidBootstrapLoad() { m_didBootstrapLoad = true; }
    void setDidResumeCheckpointAfterRestore() { m_didResumeCheckpointAfterRestore = true; }
    void addPauseReason(const QUuid &folderId, const QString &reason);
    void clearPause(const QUuid &folderId);
    quint64 raiseFolderSaveGeneration(const QUuid &folderId);
    void addBackgroundAnalysisFolders(const QList<QUuid> &folderIds);
    void removeBackgroundAnalysisFolder(const QUuid &folderId);

    // ---- restore at start-up ------------------------------------------------------
    // Reads the stored list once (later calls wait for that read or return);
    // folders already in the list stay, after the stored ones.
    QCoro::Task<> loadFolders();
    QCoro::Task<> restoreLightweight(LightRestoreProgress progress = {});
    QCoro::Task<> restoreFull(FolderProgress progress = {}) override;

    // ---- registration ----------------------------------------------------------------
    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> addFolder(QString path) override;
    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> registerFolder(QUuid folderId, QString path,
                                                                             bool refresh);
    QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid folderId) override;

    // ---- removal and factory reset ------------------------------------------------
    void removeFolder(const QUuid &folderId) override;
    void removeFolderState(const QUuid &folderId, const std::optional<MediaFolder> &snapshot,
                           const std::optional<QString> &folderPath, bool removeFromList);
    QCoro::Task<> purgeStoredData(std::optional<MediaFolder> snapshot, QUuid folderId,
                                  std::optional<QString> folderPath);
    void factoryReset();

    // ---- lookups and expansion ----------------------------------------------------
    std::optional<MediaFolder> folderAtPath(const QString &path) const;
    QStringList registeredFolderPaths() const;
    QList<MediaFolder> foldersOnSameVolume(const QUuid &folderId) const override;
    void setNeedsGlobalAnalysis(const QUuid &folderId, std::optional<bool> needs) override;
    void applyLocalVolumeFlags(const QHash<QUuid, bool> &flags) override;
    void toggleFolderExpanded(const QUuid &folderId) override;
    void toggleSubfolderExpanded(const QString &subfolderPath) override;
    bool hasCollapsedFolderTree(const QUuid &folderId) const;
    bool hasCollapsedSubfolderTree(const QUuid &folderId, const QString &subfolderPath) const;
    bool isFolderTreeExpanded(const QUuid &folderId) const override;
    bool isSubfolderTreeExpanded(const QUuid &folderId, const QString &subfolderPath) const override;
    void setFolderTreeExpanded(const QUuid &folderId, bool expanded) override;
    void setSubfolderTreeExpanded(const QUuid &folderId, const QString &subfolderPath, bool expanded) override;
    FolderExpansionState &expansion() { return *m_expansion; }
    FolderRemoval &removal() { return *m_removal; }

    // ---- the folder list and UI state files ------------------------------------------
    void saveSynchronously();
    void saveAsync();
    void scheduleDeferredRegistrationSave();
    void saveUIStateAsync();

    // ---- analysis checkpoints -------------------------------------------------------
    QList<FolderAnalysisCheckpoint> takeCheckpoints() const;
    void scheduleCheckpointSave();
    void saveCheckpointsSynchronously();
    QCoro::Task<> loadCheckpoints();
    void resumeUnfinishedFolders();
    QCoro::Task<> launchBackgroundAnalysis(CancellationToken token = CancellationToken::none());

    // ---- subfolder analysis cache ---------------------------------------------------
    QCoro::Task<> cachedSubfolderAnalysis();
    void restoreSubfolderCache();
    void updateSubfolderCacheInMemory(const QUuid &folderId);
    void removeSubfolderCacheEntry(const QUuid &folderId);
    void saveSubfolderCacheSynchronously();
    const QSet<QUuid> &subfolderAnalysisCacheIndex() const;
    void addToSubfolderAnalysisCacheIndex(const QUuid &folderId);
    bool didLoadSubfolderAnalysisCacheIndex() const;
    SubfolderAnalysisCache &subfolderCache() { return *m_subfolderCache; }
    MediaFolderListStore &listStore() { return *m_listStore; }
    AnalysisCheckpointStore &checkpointStore() { return *m_checkpoints; }

    // ---- folder trees in the structure store ---------------------------------------
    // Converts the folder snapshot off the main thread and saves it, unless
    // the folder's save generation moved on from `generation` meanwhile
    // (`force` saves whatever the generation). A conversion never outlives
    // the registry: its destruction waits for those still running.
    // `ahead`: the pieces written while the folder was walked; the
    // conversion shares their stored form, the save takes them, and a save
    // that does not come discards them.
    QCoro::Task<> convertToCacheStatic(MediaFolder folder, quint64 generation, bool force,
                                       std::shared_ptr<StructurePiecesAhead> ahead = nullptr);
    std::optional<CachedMediaFolderStructure> loadFromCache(const QUuid &folderId);

    // ---- termination ----------------------------------------------------------------
    // The folder list, the checkpoints and the subfolder cache, written now
    // in that order; nothing during a factory reset. The UI state is not.
    void flushAtTermination();
    // Waits until every tree conversion and file write asked for so far has
    // ended (tests).
    void waitForPendingWrites();
    // Finishes once the folder list and the trees edited so far are on the
    // disk: the tree saves started before it have written their structures,
    // and a pending list save has been written (now, not after its delay).
    QCoro::Task<> savesDone();

signals:
    // A tree save started by convertToCacheStatic has ended.
    void treeSaveEnded();
    // The volume events, republished before the registry handles them.
    void volumeMounted(const QString &mountPoint);
    void volumeUnmounted(const QString &mountPoint);

private:
    void subscribeToVolumeEvents();
    void emitFoldersChanged();
    void waitForConversions();

    Services m_services;

    QList<MediaFolder> m_folders;
    quint64 m_stateRevision = 0;
    SubfolderStates m_subfolderAnalysisState;
    SubfolderAnalysisSummary m_subfolderAnalysisSummary;
    quint64 m_subfolderAnalysisRevisionCounter = 0;
    bool m_isScanComplete = false;
    bool m_isFolderStructureRestored = false;
    QSet<QUuid> m_pausedTasks;
    QHash<QUuid, QString> m_pauseReasons;
    QHash<QUuid, quint64> m_folderSaveGeneration;
    QSet<QUuid> m_backgroundAnalysisFolderIds;
    // Tree conversions on the pool: they read the volumes and the disk, which
    // may be gone with whoever owns the registry.
    QList<QFuture<void>> m_conversions;
    // The tree saves under way, by the order they started in.
    quint64 m_treeSavesStarted = 0;
    QSet<quint64> m_treeSavesRunning;
    bool m_factoryResetInProgress = false;
    bool m_didLoadFoldersStorage = false;
    bool m_didBootstrapLoad = false;
    bool m_didResumeCheckpointAfterRestore = false;
    // The termination observer: deleted by the factory reset, which ends the
    // registration with the termination flush.
    QPointer<QObject> m_terminateObserver;

    std::unique_ptr<StateRevisionThrottle> m_throttle;
    FolderExpansionState *m_expansion; // child
    std::unique_ptr<MediaFolderListStore> m_listStore;
    std::unique_ptr<AnalysisCheckpointStore> m_checkpoints;
    std::unique_ptr<SubfolderAnalysisCache> m_subfolderCache;
    std::unique_ptr<RegistryRestore> m_restore;
    std::unique_ptr<FolderRegistration> m_registration;
    std::unique_ptr<FolderRemoval> m_removal;
};

} // namespace rc
