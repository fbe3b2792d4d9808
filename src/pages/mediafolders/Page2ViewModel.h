#pragma once

#include "appservices/UsageEventLog.h"
#include "appservices/KeyboardSectionRelay.h"
#include "core/Clock.h"
#include "crossindex/FileDuplicationView.h"
#include "library/FCPQuickScanService.h"
#include "model/FolderAnalysisResult.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2Duplicates.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2Invalidation.h"
#include "pages/mediafolders/Page2Keyboard.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/Page2UsageMarks.h"
#include "pages/mediafolders/Page2UsagePreload.h"
#include "storage/MediaSourceReference.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class DefaultFileUsageRepository;
class DefaultMediaFolderRepository;
class FolderAnalysisStorageManager;
class MediaDeletionService;
class P2RestartProfiler;
class Page2EventBus;

// The model of page 2, the media folders page: the registered folders and
// the usage state mirrored into one flat list of rows, the selection and
// its analysis, the start-up restore and the page's tasks. It composes the
// parts below, each a class of its own with the state and the signals of
// one concern, hands each the services it uses and connects them; views,
// the wiring and tests call the parts. The window's key routing calls the
// model, which hands every key on to the keyboard part.
//
// The parts are members, built in this order and destroyed in the
// reverse one: a part reads only parts built before it, and tells a later
// one something through a signal the page connects. All are QObjects of
// the GUI thread; coroutines hold their part through a QPointer and end
// without effect once it is gone.
class Page2ViewModel : public QObject, public KeyboardSectionRelay
{
    Q_OBJECT
public:
    // The collaborators, all living at least as long as the model.
    struct Services {
        Clock &clock;
        Page2EventBus &eventBus;
        AppPreferences &preferences;
        DefaultMediaFolderRepository &folderRepository;
        DefaultFileUsageRepository &usageRepository;
        FolderAnalysisStorageManager &analyses;
        AnalysisTaskManager &tasks;
        P2RestartProfiler &profiler;
        // Empty: no event is sent.
        UsageEventLog::Function logEvent;
        // Empty: the platform's mounted volumes.
        std::function<QList<FCPQuickScanService::VolumeInfo>()> mountedVolumes;
        // Empty: nothing to cancel.
        std::function<void()> cancelMetadataPreloads;
        // The metadata preloader's jobs of a file's folder to the front
        // (empty: nothing).
        std::function<void(const QString &fileURL)> prioritizeFolder = {};
        // The analysis repository's one-file analysis, which also announces
        // its result on the bus (empty: the empty result).
        std::function<QCoro::Task<FolderAnalysisResult>(QString fileURL)> analyzeFileUsage = {};
        // The cross-library index's media of this lower-cased name and size
        // (empty: none).
        std::function<QList<MediaSourceReference>(const QString &name, qint64 sizeBytes)> libraryUsages = {};
        // The one way this page deletes files (null: nothing is deleted).
        MediaDeletionService *deletion = nullptr;
        // False only for a volume that reports itself as not local (empty:
        // the storage facade's answer).
        std::function<bool(const QString &path)> isPathOnLocalVolume = {};
        // The duplicate tracker's places of each file's identity, keyed by
        // file id text; called off the main thread (empty: a folder shows
        // no duplicates).
        std::function<QHash<QString, QList<FileLocation>>(const QList<FileIdentityEntry> &files)> duplicateLocations =
            {};
        // Whether the path caches know a folder's volume key already, for the
        // restart profile (empty: not known).
        std::function<bool(const QString &folderURL)> isVolumeKeyCached = {};
    };

    explicit Page2ViewModel(Services services, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2ViewModel)

    // ---- parts ----
    Page2RegisteredFolders &registered() { return m_registered; }
    const Page2RegisteredFolders &registered() const { return m_registered; }
    Page2FolderOrder &order() { return m_order; }
    Page2UsageMarks &usageMarks() { return m_usageMarks; }
    Page2Rows &rows() { return m_rows; }
    const Page2Rows &rows() const { return m_rows; }
    Page2LibraryMatches &libraryMatches() { return m_matches; }
    const Page2LibraryMatches &libraryMatches() const { return m_matches; }
    Page2Selection &selection() { return m_selection; }
    const Page2Selection &selection() const { return m_selection; }
    Page2ExistenceChecks &existence() { return m_existence; }
    Page2Duplicates &duplicates() { return m_duplicates; }
    Page2SelectionAnalysis &analysis() { return m_analysis; }
    Page2Files &files() { return m_files; }
    const Page2Files &files() const { return m_files; }
    Page2RestoreProgress &restoreProgress() { return m_restoreProgress; }
    const Page2RestoreProgress &restoreProgress() const { return m_restoreProgress; }
    Page2UsagePreload &usagePreload() { return m_usagePreload; }
    Page2StateSync &stateSync() { return m_stateSync; }
    const Page2StateSync &stateSync() const { return m_stateSync; }
    Page2InteractionGate &interactionGate() { return m_gate; }
    Page2Invalidation &invalidation() { return m_invalidation; }
    Page2Pipeline &pipeline() { return m_pipeline; }
    Page2Refresh &refresh() { return m_refresh; }
    const Page2Refresh &refresh() const { return m_refresh; }
    Page2Restore &restore() { return m_restore; }
    const Page2Restore &restore() const { return m_restore; }
    Page2Deletion &deletion() { return m_deletion; }
    Page2TreeExpansion &expansion() { return m_expansion; }
    const Page2TreeExpansion &expansion() const { return m_expansion; }
    Page2FolderRemoval &removal() { return m_removal; }
    Page2Keyboard &keyboard() { return m_keyboard; }
    const Page2Keyboard &keyboard() const { return m_keyboard; }

    // The page left the window: every task of the page ends, and page 2's
    // analysis no longer shows as running.
    void cancelAllTasks();

private:
    void connectParts();
    void subscribePage2Events();
    void observeRegistryAndUsage();

    Services m_services;
    Page2RegisteredFolders m_registered;
    Page2FolderOrder m_order;
    Page2UsageMarks m_usageMarks;
    Page2Rows m_rows;
    Page2LibraryMatches m_matches;
    Page2Selection m_selection;
    Page2ExistenceChecks m_existence;
    Page2Duplicates m_duplicates;
    Page2SelectionAnalysis m_analysis;
    Page2Files m_files;
    Page2RestoreProgress m_restoreProgress;
    Page2UsagePreload m_usagePreload;
    Page2StateSync m_stateSync;
    Page2InteractionGate m_gate;
    Page2Invalidation m_invalidation;
    Page2Pipeline m_pipeline;
    Page2Refresh m_refresh;
    Page2Restore m_restore;
    Page2Deletion m_deletion;
    Page2TreeExpansion m_expansion;
    Page2FolderRemoval m_removal;
    Page2Keyboard m_keyboard;
};

} // namespace rc
