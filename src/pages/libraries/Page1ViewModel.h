#pragma once

#include "appservices/UsageEventLog.h"
#include "appservices/KeyboardSectionRelay.h"
#include "library/FCPQuickScanService.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "pages/libraries/LinkFollowUpRecord.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1AnalysisRuns.h"
#include "pages/libraries/Page1AutoLoad.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibraryCaches.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1RenderCache.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1StorageUpdates.h"
#include "pages/libraries/Page1Types.h"
#include "pages/libraries/Page1VolumeEvents.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class AutoRelinkSnapshotStorageManager;
class Clock;
class CrossAnalysisService;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class FCPLibraryWatcher;
class FileDuplicationTracker;
class FirstPaintGate;
class GlobalFileMetadataCache;
class LibraryRecordFollowUp;
class MonitoredFoldersManager;
class Page1EventBus;
class Page2EventBus;
class Page3SnapshotStorageManager;
class SymlinkSizeLoader;

// The model of page 1, the libraries page, composed of its parts: the shown
// library and its lists, the links' marks, the chosen files, the keyboard,
// the monitored folders' libraries, and the work that keeps them in step
// with the stores (the choice of a library, the automatic load of the last
// one, adding folders and the drive search, the analysis runs, the deferred
// enrichment, the link checks and the relink follow-ups). No widgets; the
// page 1 views read the parts' published properties (a getter and a
// ...Changed signal each) and call their operations.
//
// A QObject of the GUI thread, as every part is: every field is read and
// written there. Work on files runs on the global pool ("user-initiated")
// or on the page's own low-priority pool ("utility") over copies, and its
// result comes back to the GUI thread, where it is dropped when the library
// or selection it was made for is no longer the shown one. Coroutines hold
// their part through a QPointer and end without effect once it is gone.
// The parts are made in the order they depend on each other; a part lower
// in it tells a higher one by a signal.
class Page1ViewModel : public QObject, public KeyboardSectionRelay
{
    Q_OBJECT
public:
    // The collaborators, all living at least as long as the model. The
    // process's come from wiring's applicationPageModels(); tests build
    // their own. Each part takes its slice of them.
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
        UsageEventLog::Function logEvent;
        // The selected library's watcher, for its volume mounts; may be null.
        FCPLibraryWatcher *libraryWatcher = nullptr;
        // What follows each library record the page saves.
        LibraryRecordFollowUp &recordFollowUp;
        // The drives' quick scan; null: a scan finds nothing.
        FCPQuickScanService *quickScan = nullptr;
        // Recomputes the global file usage from the cross-library index;
        // may be empty.
        std::function<void()> refreshUsageFromIndex;
    };

    explicit Page1ViewModel(Services services, QObject *parent = nullptr);
    ~Page1ViewModel() override;
    Q_DISABLE_COPY(Page1ViewModel)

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
    Page1LibrarySelection &librarySelection() { return m_librarySelection; }
    Page1AutoLoad &autoLoad() { return m_autoLoad; }
    Page1RenderCache &renderCache() { return m_renderCache; }

    // Ends the volume subscriptions and every task the parts keep a handle
    // of; the creation's subscriptions stay.
    void cancelAllTasks();

    // The low-priority pool ("utility") of the page's file work.
    QThreadPool &utilityPool() { return m_utilityPool; }

private:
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
    Page1LibrarySelection m_librarySelection;
    Page1AutoLoad m_autoLoad;
    Page1RenderCache m_renderCache;
};

} // namespace rc
