#pragma once

#include "appservices/UsageEventLog.h"
#include "appservices/KeyboardSectionRelay.h"
#include "model/TransferResultData.h"
#include "platform/BookmarkData.h"
#include "storage/StoredLibraryData.h"

#include <QObject>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AppPreferences;
class AutoRelinkSnapshotStorageManager;
class Clock;
class CrossAnalysisService;
class DestinationPathTracker;
class FCPLibraryStorageManager;
class FileDuplicationTracker;
class FileTransferService;
class FirstPaintGate;
class LibraryEventBus;
class Page3Assignment;
class Page3ConflictSheet;
class Page3DestinationFolders;
class Page3DestinationPolling;
class Page3DisplayList;
class Page3EmbedQueue;
class Page3EmbedRun;
class Page3ExternalAssignment;
class Page3ExternalMoves;
class Page3KeyRoutes;
class Page3Keyboard;
class Page3Library;
class Page3LinkHydration;
class Page3LinkStates;
class Page3LoadPipeline;
class Page3Reanalysis;
class Page3RelinkFollowUp;
class Page3Selection;
class Page3SnapshotStorageManager;
class Page3Transfer;
class Page3TransferActivity;
class Page3VolumeReactions;
class SymlinkSizeLoader;
class VolumeEventService;

// The model of page 3, the media management page: the chosen library's
// media grouped by drive and event with its unreachable links marked, the
// destination folders with their availability, the files assigned to them,
// and the one transfer of any kind (library to folder, between external
// folders, into the library) that runs at a time with its progress and
// result. No widgets; the views read the parts' published properties (a
// getter and a ...Changed signal each) and call their operations.
//
// The model composes its parts and connects them; each part owns its fields
// and signals and holds only the parts below it in this order:
//
//   keyboard, transferActivity, library, linkStates, displayList,
//   destinationFolders, destinationPolling, conflictSheet, relinkFollowUp,
//   embedQueue, selection, assignment, linkHydration, volumeReactions,
//   loadPipeline, reanalysis, externalAssignment, externalMoves, transfer,
//   embedRun, keyRoutes
//
// The window's key routing calls the model, which hands every key on to
// keyRoutes. Where a lower part must reach a higher one it emits a signal, connected
// here at the point the call stood. Everything runs on the GUI thread; the
// parts' disk work runs on the global pool ("user-initiated") or the
// model's own pool ("utility") over copies, and its results are dropped by a
// generation, a task's token, currentLibraryPath or
// destinationRefreshRevision when they are no longer current. Coroutines a
// part starts hold it through a QPointer.
class Page3ViewModel : public QObject, public KeyboardSectionRelay
{
    Q_OBJECT
public:
    // The collaborators, all living at least as long as the model. The
    // process's come from wiring's applicationPageModels(); tests build
    // their own.
    struct Services {
        Clock &clock;
        LibraryEventBus &eventBus;
        AppPreferences &preferences;
        FCPLibraryStorageManager &libraryStore;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        SymlinkSizeLoader &sizeLoader;
        VolumeEventService &volumeEvents;
        FirstPaintGate &firstPaintGate;
        CrossAnalysisService &crossAnalysis;
        FileDuplicationTracker &duplicates;
        // Whether the start-up restore and the folder analyses are back for
        // a relinked library's follow-up. Empty: never (it waits).
        std::function<bool()> areStoresRestored;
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
        // Null: a service of the model's own over its library store and
        // clock.
        FileTransferService *transferService = nullptr;
        // Analyses a library again and saves its record; nothing when no
        // record came of it. Empty: re-analysis does nothing.
        std::function<QCoro::Task<std::optional<StoredLibraryData>>(QString libraryURL)> analyzeLibrary;
        // Opens the manage-media window for a library (page 1's). May be empty.
        std::function<QCoro::Task<>(QString libraryURL)> openManageMedia;
        // Usage events; may be empty.
        UsageEventLog::Function logEvent;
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

    Page3Keyboard &keyboard();
    const Page3Keyboard &keyboard() const;
    Page3TransferActivity &transferActivity();
    const Page3TransferActivity &transferActivity() const;
    Page3Library &library();
    const Page3Library &library() const;
    Page3LinkStates &linkStates();
    const Page3LinkStates &linkStates() const;
    Page3DisplayList &displayList();
    const Page3DisplayList &displayList() const;
    Page3DestinationFolders &destinationFolders();
    const Page3DestinationFolders &destinationFolders() const;
    Page3DestinationPolling &destinationPolling();
    const Page3DestinationPolling &destinationPolling() const;
    Page3ConflictSheet &conflictSheet();
    const Page3ConflictSheet &conflictSheet() const;
    Page3RelinkFollowUp &relinkFollowUp();
    const Page3RelinkFollowUp &relinkFollowUp() const;
    Page3EmbedQueue &embedQueue();
    const Page3EmbedQueue &embedQueue() const;
    Page3Selection &selection();
    const Page3Selection &selection() const;
    Page3Assignment &assignment();
    const Page3Assignment &assignment() const;
    Page3LinkHydration &linkHydration();
    const Page3LinkHydration &linkHydration() const;
    Page3VolumeReactions &volumeReactions();
    const Page3VolumeReactions &volumeReactions() const;
    Page3LoadPipeline &loadPipeline();
    const Page3LoadPipeline &loadPipeline() const;
    Page3Reanalysis &reanalysis();
    const Page3Reanalysis &reanalysis() const;
    Page3ExternalAssignment &externalAssignment();
    const Page3ExternalAssignment &externalAssignment() const;
    Page3ExternalMoves &externalMoves();
    const Page3ExternalMoves &externalMoves() const;
    Page3Transfer &transfer();
    const Page3Transfer &transfer() const;
    Page3EmbedRun &embedRun();
    const Page3EmbedRun &embedRun() const;

    // Page 3 stops being the active page: the load and the conflict scan
    // stop, and a waiting destinations save is written.
    void cancelBackgroundTasks();

    // Tests: the model's low-priority pool ("utility").
    QThreadPool &utilityPool() { return m_utilityPool; }
    const Services &services() const { return m_services; }

private:
    void connectParts();

    Services m_services;
    QThreadPool m_utilityPool;
    // The services' transfer service, else the model's own over its
    // library store and clock.
    std::unique_ptr<FileTransferService> m_ownTransferService;
    FileTransferService &m_transferService;
    // The parts, in the order they are built; behind a pointer so that
    // an edit of a part rebuilds only the sources that use it.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace rc
