#pragma once

#include "appservices/AnalyticsEvent.h"
#include "appservices/KeyboardSectionRelay.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Debouncer.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPQuickScanService.h"
#include "model/MonitoredFolder.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "model/FileIdentity.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFilter.h"
#include "model/MediaFolder.h"
#include "model/Page3PreprocessSnapshot.h"
#include "pages/libraries/MediaFileSort.h"
#include "pages/libraries/LinkFollowUpRecord.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1AnalysisRuns.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LibraryCaches.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1StorageUpdates.h"
#include "pages/libraries/Page1VolumeEvents.h"
#include "pages/libraries/Page1Types.h"
#include "pages/libraries/StaleLocationPrune.h"
#include "relink/RelinkModes.h"
#include "storage/StorageUpdateEvent.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QFuture>
#include <QThreadPool>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class FirstPaintGate;
class AutoRelinkSnapshotStorageManager;
class AutoRelinkViewModel;
class CrossAnalysisService;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class FCPLibraryWatcher;
class FileDuplicationTracker;
class GlobalFileMetadataCache;
class MonitoredFoldersManager;
class Page1EventBus;
class Page2EventBus;
class Page3SnapshotStorageManager;


// The model of page 1, the libraries page: the monitored folders' libraries
// and their analysis states, the shown library with its original media and
// links (filtered and sorted), the links' marks, the keyboard focus of the
// page's three lists, and the background work that keeps all of it in step
// with the stores. No widgets; the page 1 views read its published
// properties (a getter and a ...Changed signal each) and call its operations.
//
// A QObject of the GUI thread: every field is read and written there. Work
// on files runs on the global pool ("user-initiated") or on the model's own
// low-priority pool ("utility") over copies, and its result comes back to the
// GUI thread, where it is dropped when the library or selection it was made
// for is no longer the shown one. Coroutines started here hold the model
// through a QPointer and end without effect once it is gone.
class Page1ViewModel : public QObject, public KeyboardSectionRelay
{
    Q_OBJECT
public:
    // The collaborators, all living at least as long as the model. The
    // process's come from wiring's applicationPageModels(); tests build
    // their own.
    struct Services {
        Clock &clock;
        Page1EventBus &eventBus;
        Page2EventBus &page2Events;
        AppPreferences &preferences;
        MonitoredFoldersManager &monitoredFolders;
        FCPLibraryStorageManager &libraryStore;
        FileDuplicationTracker &duplicates;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        SymlinkSizeLoader &sizeLoader;
        CrossStoreDirtyQueue &dirtyQueue;
        CrossAnalysisService &crossAnalysis;
        GlobalFileMetadataCache &metadataCache;
        // The media-folder registry's folders, in its order.
        std::function<QList<MediaFolder>()> mediaFolders;
        // A folder's stored analysis from memory only (no disk read).
        std::function<std::optional<FolderAnalysisResult>(const QString &folderURL)> storedFolderAnalysis;
        // Merges a folder analysis's used files into the global usage.
        std::function<void(const FolderAnalysisResult &)> updateUsedPaths;
        // The analysis of a library and the drain of deferred enrichments;
        // null: no analysis yields a record and nothing is drained.
        Page1LibraryPipeline *pipeline = nullptr;
        // Makes the manage-media window's model; empty: none is made.
        ManageMediaModelMaker makeManageMediaModels;
        // The page's analysis progress; null: the selected library's
        // pipeline is not run.
        AnalysisTaskManager *tasks = nullptr;
        // Page 1's first-paint gate; null: a cache paint opens no window.
        FirstPaintGate *firstPaintGate = nullptr;
        // Stops the metadata preloads of the previous library; may be empty.
        std::function<void()> cancelMetadataPreloads;
        // Usage events with their parameters; may be empty.
        std::function<void(AnalyticsEvent, QVariantMap)> logEvent;
        // The selected library's watcher, for its volume mounts; may be null.
        FCPLibraryWatcher *libraryWatcher = nullptr;
        // Page 3's sync of files that became part of a library (library,
        // new record, old record, added file paths, removed file paths);
        // answers the media folders it changed. Empty: nothing is synced.
        std::function<QCoro::Task<QStringList>(QString, StoredLibraryData, std::optional<StoredLibraryData>,
                                               QStringList, QStringList)>
            syncAddedFiles;
        // The drives' quick scan; null: a scan finds nothing.
        FCPQuickScanService *quickScan = nullptr;
        // Recomputes the global file usage from the cross-library index;
        // may be empty.
        std::function<void()> refreshUsageFromIndex;
    };







    explicit Page1ViewModel(Services services, QObject *parent = nullptr);
    ~Page1ViewModel() override;
    Q_DISABLE_COPY(Page1ViewModel)

    // ---- the parts ----
    Page1ShownLibrary &shownLibrary() { return m_shownLibrary; }
    const Page1ShownLibrary &shownLibrary() const { return m_shownLibrary; }
    Page1LinkMarks &linkMarks() { return m_linkMarks; }
    const Page1LinkMarks &linkMarks() const { return m_linkMarks; }
    Page1FileSelection &fileSelection() { return m_fileSelection; }
    const Page1FileSelection &fileSelection() const { return m_fileSelection; }
    Page1ManageMedia &manageMedia() { return m_manageMedia; }
    const Page1ManageMedia &manageMedia() const { return m_manageMedia; }
    Page1Enrichment &enrichment() { return m_enrichment; }
    Page1LibraryCaches &libraryCaches() { return m_libraryCaches; }
    Page1FolderStates &folderStates() { return m_folderStates; }
    const Page1FolderStates &folderStates() const { return m_folderStates; }
    Page1StorageUpdates &storageUpdates() { return m_storageUpdates; }
    Page1Keyboard &keyboard() { return m_keyboard; }
    const Page1Keyboard &keyboard() const { return m_keyboard; }
    Page1LinkChecks &linkChecks() { return m_linkChecks; }
    Page1VolumeEvents &volumeEvents() { return m_volumeEvents; }
    Page1Relinks &relinks() { return m_relinks; }
    Page1AnalysisRuns &analysisRuns() { return m_analysisRuns; }
    Page1AddFolders &addFolders() { return m_addFolders; }
    Page1QuickScan &quickScan() { return m_quickScan; }

    // ---- published: the shown library and its media lists ----
    // ---- published: the links' marks ----
    // ---- published: manage-media window, focus ----
    // ---- published: the monitored folders' libraries ----
    // ---- published: quick scan ----


    // ---- plain state ----



    // ---- lists, filter, derived state ----

    // ---- selection ----

    // ---- monitored folders' libraries ----

    // ---- the selected library's pipeline steps ----
    QCoro::Task<> runLibraryAnalysisStep(QString libraryURL, bool forceFull);
    QCoro::Task<> runFolderUsageStep(QString libraryURL, QList<QString> folderURLs);

    // ---- link sizes and marks ----

    // ---- record announcements and folder pruning ----


    // ---- manage-media window, caches ----
    QCoro::Task<> openManageMediaForLibrary(QString url);
    // ---- following the manage-media window's relinks ----

    // ---- choosing a library ----
    // Switches every library-bound field to the library (none: clears the
    // selection) and paints its stored record; `force` false on the library
    // already handled changes nothing. Leaves the shown lists until a record
    // paints. The caller sets selectedLibrary and selectedFileURL.
    void selectLibrary(std::optional<FCPLibraryInfo> library, bool force);
    void clearLibrarySelection();
    // Paints the selected library from a stored record; an old record is
    // then analysed again.
    void loadLibraryCacheFirst(const StoredLibraryData &stored);
    void reanalyzeSelectedLibrary();
    QCoro::Task<> runReanalysis(FCPLibraryInfo library);
    // The page 1 pipeline of one library: its analysis, then the usage of
    // the registered media folders.
    void startLibraryAnalysisPipeline(const FCPLibraryInfo &library, bool force);
    static QString libraryPipelineName(const QString &libraryURL);

    // ---- the last library, brought back when the list shows ----
    void autoLoadLastLibraryIfNeeded();
    std::optional<QString> firstMonitoredLibraryURL() const;
    void applyAutoLoadedLibrary(const StoredLibraryData &record, const QString &libraryPath,
                                const QString &libraryURL);
    void applyStoredLibraryRecord(const StoredLibraryData &record);
    const std::optional<QUuid> &autoLoadLastLibraryToken() const { return m_autoLoadLastLibraryToken; }

    // ---- after the render card deleted cache files ----
    void handleRenderCacheDeleted();
    static FCPLibraryInfo clearingRenderStats(const FCPLibraryInfo &info);

    // Ends the volume subscriptions and every task the model keeps a handle
    // of; the creation's subscriptions stay.
    void cancelAllTasks();

    // ---- the quick scan of drives ----

    // ---- adding and removing library folders ----

    // ---- analysis runs ----

    // Tests: the low-priority pool ("utility") of the model's file work.
    QThreadPool &utilityPool() { return m_utilityPool; }

signals:

    // An asynchronous auto-load has applied or dropped its result.
    void autoLoadFinished();
    // A reanalysis of the selected library has ended (also cancelled).
    void reanalysisFinished(const QString &libraryPath);

private:
    template<typename T, typename Signal>
    void assign(T &field, T value, Signal changed)
    {
        field = std::move(value);
        emit(this->*changed)();
    }
    // A large library's shown list or map takes milliseconds to free (every
    // record's texts released one by one): the one replaced, when nothing
    // else holds it, is freed on a worker rather than on the main thread.
    template<typename T, typename Signal>
    void assignFreeingElsewhere(T &field, T value, Signal changed)
    {
        constexpr qsizetype kFreeElsewhere = 4096;
        T old = std::exchange(field, std::move(value));
        emit(this->*changed)();
        if (old.size() >= kFreeElsewhere && old.isDetached())
            QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = T(); });
    }


    Services m_services;
    QThreadPool m_utilityPool;
    Page1ShownLibrary m_shownLibrary;
    Page1LinkMarks m_linkMarks;
    Page1FileSelection m_fileSelection;
    Page1ManageMedia m_manageMedia;
    Page1Enrichment m_enrichment;
    Page1LibraryCaches m_libraryCaches;
    Page1FolderStates m_folderStates;
    Page1StorageUpdates m_storageUpdates;
    Page1Keyboard m_keyboard;
    Page1LinkChecks m_linkChecks;
    Page1VolumeEvents m_volumeEvents;
    Page1Relinks m_relinks;
    Page1AnalysisRuns m_analysisRuns;
    Page1AddFolders m_addFolders;
    Page1QuickScan m_quickScan;






    // Task handles: a new task cancels the one it replaces.
    std::optional<CancellationToken> m_libraryPipelineTask;
    std::optional<QUuid> m_autoLoadLastLibraryToken;

};

} // namespace rc
