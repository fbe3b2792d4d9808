#pragma once

#include "appservices/UsageEventLog.h"
#include "appservices/KeyboardSectionRelay.h"
#include "library/FCPQuickScanService.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "pages/libraries/LinkFollowUpRecord.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/libraries/Page1Types.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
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
class LibraryEventBus;
class LibraryRecordFollowUp;
class MediaFolderEventBus;
class MonitoredFoldersManager;
class Page1AddFolders;
class Page1AnalysisRuns;
class Page1AutoLoad;
class Page1Enrichment;
class Page1FileSelection;
class Page1FolderStates;
class Page1Keyboard;
class Page1LibraryCaches;
class Page1LibrarySelection;
class Page1LinkChecks;
class Page1LinkMarks;
class Page1ManageMedia;
class Page1QuickScan;
class Page1Relinks;
class Page1RenderCache;
class Page1ShownLibrary;
class Page1StorageUpdates;
class Page1VolumeEvents;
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
        LibraryEventBus &eventBus;
        MediaFolderEventBus &page2Events;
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

    Page1ShownLibrary &shownLibrary();
    const Page1ShownLibrary &shownLibrary() const;
    Page1LinkMarks &linkMarks();
    const Page1LinkMarks &linkMarks() const;
    Page1FileSelection &fileSelection();
    const Page1FileSelection &fileSelection() const;
    Page1ManageMedia &manageMedia();
    const Page1ManageMedia &manageMedia() const;
    Page1Enrichment &enrichment();
    Page1LibraryCaches &libraryCaches();
    Page1FolderStates &folderStates();
    const Page1FolderStates &folderStates() const;
    Page1StorageUpdates &storageUpdates();
    Page1Keyboard &keyboard();
    const Page1Keyboard &keyboard() const;
    Page1LinkChecks &linkChecks();
    Page1VolumeEvents &volumeEvents();
    Page1Relinks &relinks();
    Page1AnalysisRuns &analysisRuns();
    Page1AddFolders &addFolders();
    Page1QuickScan &quickScan();
    Page1LibrarySelection &librarySelection();
    Page1AutoLoad &autoLoad();
    Page1RenderCache &renderCache();

    // Ends the volume subscriptions and every task the parts keep a handle
    // of; the creation's subscriptions stay.
    void cancelAllTasks();

    // The low-priority pool ("utility") of the page's file work.
    QThreadPool &utilityPool() { return m_utilityPool; }

private:
    Services m_services;
    QThreadPool m_utilityPool;
    // The parts, in the order they are built; behind a pointer so that
    // an edit of a part rebuilds only the sources that use it.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace rc
