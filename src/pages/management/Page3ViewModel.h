#pragma once

#include "appservices/AnalyticsEvent.h"
#include "appservices/KeyboardListNavigator.h"
#include "appservices/KeyboardSectionRoutable.h"
#include "appservices/Page3DestinationMode.h"
#include "core/AsyncSemaphore.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Debouncer.h"
#include "core/TaskSlot.h"
#include "core/ThroughputEstimator.h"
#include "fileops/DestinationPathTracker.h"
#include "fileops/LibrarySymlinkEmbedService.h"
#include "model/ActiveTransfer.h"
#include "model/AffectedLibrariesConfirmData.h"
#include "model/AtomicBool.h"
#include "model/ConflictItem.h"
#include "model/EmbedDeletionWarning.h"
#include "model/EventGroup.h"
#include "model/ExternalCopySummary.h"
#include "model/FileLocation.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "model/LibraryEmbedQueueState.h"
#include "model/LibraryEmbedRejectSummary.h"
#include "model/LibraryEmbedSummary.h"
#include "model/Page3DisplaySnapshot.h"
#include "model/Page3ExternalDestination.h"
#include "model/Page3PreprocessSnapshot.h"
#include "model/TransferActivityState.h"
#include "model/TransferDestination.h"
#include "model/TransferMode.h"
#include "model/TransferResultData.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/Page3DestinationProbe.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3FileSizeStore.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkHydration.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Transfer.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3VolumeReactions.h"
#include "pages/management/Page3Types.h"
#include "platform/BookmarkData.h"
#include "storage/FileExistenceState.h"
#include "storage/StorageUpdateEvent.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AppPreferences;
class AutoRelinkSnapshotStorageManager;
class CrossAnalysisService;
class FCPLibraryStorageManager;
class FileTransferService;
class GuardedFileWriter;
class FirstPaintGate;
class Page1EventBus;
class Page3DisplayListIndex;
class Page3SnapshotStorageManager;
class SymlinkSizeLoader;
class VolumeEventService;

// The model of page 3, the media management page: the chosen library's
// media grouped by drive and event with its unreachable links marked, the
// destination folders with their availability, the files assigned to them,
// and the one transfer that runs at a time with its progress and result.
// No widgets; the page 3 views read its published properties (a getter and a
// ...Changed signal each) and call its operations.
//
// A QObject of the GUI thread: every field is read and written there. The
// preprocessing of a record, both link classifications, snapshot reads,
// bookmark resolutions, destination probes and the destinations save run on
// the global pool ("user-initiated") or the model's own pool ("utility")
// over copies; their results come back through platform::whenFinished or a
// coroutine and are dropped by the load generation, currentLibraryPath or
// destinationRefreshRevision when they are no longer current. Coroutines
// started here hold the model through a QPointer.
//
// The external moves and the embed queue are members of this class too;
// their operations live in files of their own (see the block below marked
// for them).
class Page3ViewModel : public QObject, public KeyboardSectionRoutable
{
    Q_OBJECT
public:
    using FocusSection = Page3FocusSection;
    using PendingConflictTransfer = Page3PendingConflictTransfer;

    // The collaborators, all living at least as long as the model. The
    // process's come from wiring's applicationPageModels(); tests build
    // their own.
    struct Services {
        Clock &clock;
        Page1EventBus &eventBus;
        AppPreferences &preferences;
        FCPLibraryStorageManager &libraryStore;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        SymlinkSizeLoader &sizeLoader;
        VolumeEventService &volumeEvents;
        FirstPaintGate &firstPaintGate;
        CrossAnalysisService &crossAnalysis;
        // Brings the media folders, the duplicate tracker and the index in line
        // with files that arrived (library, its record, the previous record,
        // added files, removed files); answers the media folders it changed.
        // Empty: nothing is synced.
        std::function<QCoro::Task<QStringList>(QString, StoredLibraryData, std::optional<StoredLibraryData>,
                                               QStringList, QStringList)>
            syncAddedFiles;
        // After files came to new places and left others with no record
        // changing (a move between external folders): the media folders'
        // trees follow. Empty: nothing is synced.
        std::function<QCoro::Task<QStringList>(QStringList added, QStringList removed)> syncMovedFiles;
        // Null: the process-wide library store and clock behind a service of
        // the model's own.
        FileTransferService *transferService = nullptr;
        // Analyses a library again and saves its record; nothing when no
        // record came of it. Empty: re-analysis does nothing.
        std::function<QCoro::Task<std::optional<StoredLibraryData>>(QString libraryURL)> analyzeLibrary;
        // Opens the manage-media window for a library (page 1's). May be empty.
        std::function<QCoro::Task<>(QString libraryURL)> openManageMedia;
        // Usage events; may be empty.
        std::function<void(AnalyticsEvent, QVariantMap)> logEvent;
        // Pause (with running jobs cancelled) and resume the metadata
        // preloads around a run; may be empty.
        std::function<void()> pauseMetadataPreloads;
        std::function<void()> resumeMetadataPreloads;
        // Whether the application is the active one, and the completion
        // notice posted when it is not; either may be empty (active, none).
        std::function<bool()> isApplicationActive;
        std::function<void(const TransferResultData &)> postCompletionNotice;
        // Stands for Page3DestinationProbe::locateDestinationFolder on the
        // worker; empty: that one.
        std::function<std::optional<QString>(const QString &path, const QByteArray &bookmarkData,
                                             DestinationPathTracker &tracker, const QUuid &id)>
            locateDestinationFolder;
        // Stands for platform::createBookmarkData of a new destination on
        // the worker; empty: that one.
        std::function<std::expected<QByteArray, platform::BookmarkError>(const QString &path)>
            createDestinationBookmark;
    };

    explicit Page3ViewModel(Services services, QObject *parent = nullptr);
    ~Page3ViewModel() override;
    Q_DISABLE_COPY(Page3ViewModel)

    // ---- published: library and lists ----
    // ---- published: transfers ----
    // ---- published: embed run ----
    const std::optional<LibraryEmbedIntegrityAlertData> &libraryEmbedIntegrityAlert() const
    {
        return m_libraryEmbedIntegrityAlert;
    }

    // Setters of the published fields that the views and the other half
    // write. Each notifies only when the value changed.
    void setLibraryEmbedIntegrityAlert(std::optional<LibraryEmbedIntegrityAlertData> alert);

    // ---- plain state ----
    Page1EventBus &page1EventBus() const { return m_services.eventBus; }
    Page3TransferActivity &transferActivity() { return m_transferActivity; }
    const Page3TransferActivity &transferActivity() const { return m_transferActivity; }
    Page3Library &library() { return m_library; }
    const Page3Library &library() const { return m_library; }
    Page3LinkStates &linkStates() { return m_linkStates; }
    const Page3LinkStates &linkStates() const { return m_linkStates; }
    Page3DisplayList &displayList() { return m_displayList; }
    const Page3DisplayList &displayList() const { return m_displayList; }
    Page3DestinationFolders &destinationFolders() { return m_destinationFolders; }
    const Page3DestinationFolders &destinationFolders() const { return m_destinationFolders; }
    Page3DestinationPolling &destinationPolling() { return m_destinationPolling; }
    const Page3DestinationPolling &destinationPolling() const { return m_destinationPolling; }
    Page3ConflictSheet &conflictSheet() { return m_conflictSheet; }
    const Page3ConflictSheet &conflictSheet() const { return m_conflictSheet; }
    Page3RelinkFollowUp &relinkFollowUp() { return m_relinkFollowUp; }
    const Page3RelinkFollowUp &relinkFollowUp() const { return m_relinkFollowUp; }
    Page3EmbedQueue &embedQueue() { return m_embedQueue; }
    const Page3EmbedQueue &embedQueue() const { return m_embedQueue; }
    Page3Selection &selection() { return m_selection; }
    const Page3Selection &selection() const { return m_selection; }
    Page3Assignment &assignment() { return m_assignment; }
    const Page3Assignment &assignment() const { return m_assignment; }
    Page3LinkHydration &linkHydration() { return m_linkHydration; }
    const Page3LinkHydration &linkHydration() const { return m_linkHydration; }
    Page3VolumeReactions &volumeReactions() { return m_volumeReactions; }
    const Page3VolumeReactions &volumeReactions() const { return m_volumeReactions; }
    Page3LoadPipeline &loadPipeline() { return m_loadPipeline; }
    const Page3LoadPipeline &loadPipeline() const { return m_loadPipeline; }
    Page3Reanalysis &reanalysis() { return m_reanalysis; }
    const Page3Reanalysis &reanalysis() const { return m_reanalysis; }
    Page3ExternalAssignment &externalAssignment() { return m_externalAssignment; }
    const Page3ExternalAssignment &externalAssignment() const { return m_externalAssignment; }
    Page3ExternalMoves &externalMoves() { return m_externalMoves; }
    const Page3ExternalMoves &externalMoves() const { return m_externalMoves; }
    Page3Transfer &transfer() { return m_transfer; }
    const Page3Transfer &transfer() const { return m_transfer; }
    const std::shared_ptr<AtomicBool> &embedCancelRequested() const { return m_embedCancelRequested; }

    Page3Keyboard &keyboard() { return m_keyboard; }
    const Page3Keyboard &keyboard() const { return m_keyboard; }

    // ---- computed ----

    // ---- KeyboardSectionRoutable ----
    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override;
    bool handleSpaceKey() override;
    bool hasFullScreenCandidate() const override;
    void toggleFullScreenRequest() override;
    bool isMediaSectionActive() const override;
    void selectAllVisibleFiles() override;
    bool canRemoveSelectedAssignedFiles() const override;
    QList<SettlingNavigator *> settlingNavigators() const override;

    void cancelBackgroundTasks();

    // ---- destination availability ----


    void removeSelectedAssignedFiles() override;

    // The other libraries' links that lead to a deleted source, as they
    // stand on disk, are marked broken in their records (asks the disk on a
    // worker).
    QCoro::Task<> markEmbeddedSourcesBrokenInOtherLibraries(QStringList deletedSourcePaths,
                                                            QString embeddedLibraryPath);

    // ---- external moves and embed queue (defined in their own files) ----


    // Page3EmbedRun.cpp: one run of the queue. `answered` is the deletion
    // warning the user confirmed: its red files are embedded and kept, its
    // yellow ones may go while their replacement is there.
    void startLibraryEmbedRun(LibraryEmbedQueueState state, std::optional<EmbedDeletionWarning> answered = std::nullopt);
    // A request: the run stops after the file it is copying.
    void cancelLibraryEmbed();
    void updateEmbedItemStatus(const QUuid &itemId, const TransferFileStatus &status);
    // The question asked once before files are removed for good under the
    // "ask each time" policy (the trash refused them, or a network volume);
    // none: they are kept.
    void setPermanentDeletionQuestion(std::function<bool(const QStringList &paths)> ask);
    const std::optional<LibraryEmbedSummary> &lastEmbedSummary() const { return m_lastEmbedSummary; }
    // Makes the media folders, the duplicate tracker, the folder analyses and
    // the cross-library index forget the external sources an embed deleted;
    // none: nothing is synced.
    void setSyncDeletedFiles(std::function<QCoro::Task<>(QStringList deletedFiles)> sync);

signals:
    // Markers of the external moves and the embed queue, for tests and views.
    void embedRunFinished();

private:
    QCoro::Task<> performLibraryEmbed(LibraryEmbedQueueState state, LibraryEmbedMode mode,
                                      std::optional<EmbedDeletionWarning> answered, CancellationToken task);
    QCoro::Task<> finishLibraryEmbed(LibraryEmbedQueueState state, LibrarySymlinkEmbedService::RunResult answer,
                                     QSet<QUuid> interrupted);

    std::function<bool(const QStringList &)> m_permanentDeletionQuestion;
    std::optional<LibraryEmbedSummary> m_lastEmbedSummary;
    std::function<QCoro::Task<>(QStringList)> m_syncDeletedFiles;

public:
    // ---- end of the external moves and embed queue block ----

    // Tests: the model's low-priority pool ("utility").
    QThreadPool &utilityPool() { return m_utilityPool; }
    const Services &services() const { return m_services; }

signals:
    void libraryEmbedIntegrityAlertChanged();

    // Markers of finished background work, for tests and views.

private:
    template<typename T, typename Signal>
    void assign(T &field, T value, Signal changed)
    {
        field = std::move(value);
        emit(this->*changed)();
    }
    template<typename T, typename Signal>
    void assignIfChanged(T &field, T value, Signal changed)
    {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*changed)();
    }

    void installSubscriptions();
    void configureNavigators();

    Services m_services;
    QThreadPool m_utilityPool;
    // The services' transfer service, else the model's own over the
    // process-wide library store and clock.
    std::unique_ptr<FileTransferService> m_ownTransferService;
    FileTransferService &m_transferService;
    Page3Keyboard m_keyboard;
    Page3TransferActivity m_transferActivity;
    Page3Library m_library;
    Page3LinkStates m_linkStates;
    Page3DisplayList m_displayList;
    Page3DestinationFolders m_destinationFolders;
    Page3DestinationPolling m_destinationPolling;
    Page3ConflictSheet m_conflictSheet;
    Page3RelinkFollowUp m_relinkFollowUp;
    Page3EmbedQueue m_embedQueue;
    Page3Selection m_selection;
    Page3Assignment m_assignment;
    Page3LinkHydration m_linkHydration;
    Page3VolumeReactions m_volumeReactions;
    Page3LoadPipeline m_loadPipeline;
    Page3Reanalysis m_reanalysis;
    Page3ExternalAssignment m_externalAssignment;
    Page3ExternalMoves m_externalMoves;
    Page3Transfer m_transfer;




    TaskSlot m_embedTask;
    std::shared_ptr<AtomicBool> m_embedCancelRequested = AtomicBool::make();

    std::optional<LibraryEmbedIntegrityAlertData> m_libraryEmbedIntegrityAlert;


};

} // namespace rc
