#pragma once

#include "appservices/UsageEventLog.h"
#include "appservices/KeyboardSectionRelay.h"
#include "core/Clock.h"
#include "crossindex/FileDuplicationView.h"
#include "library/FCPQuickScanService.h"
#include "model/FolderAnalysisResult.h"
#include "storage/MediaSourceReference.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class DefaultFileUsageRepository;
class DefaultMediaFolderRepository;
class FolderAnalysisStorageManager;
class MediaDeletionService;
class MediaFolderEventBus;
class P2RestartProfiler;
class Page2Deletion;
class Page2Duplicates;
class Page2ExistenceChecks;
class Page2Files;
class Page2FolderOrder;
class Page2FolderRemoval;
class Page2InteractionGate;
class Page2Invalidation;
class Page2Keyboard;
class Page2LibraryMatches;
class Page2Pipeline;
class Page2Refresh;
class Page2RegisteredFolders;
class Page2Restore;
class Page2RestoreProgress;
class Page2Rows;
class Page2Selection;
class Page2SelectionAnalysis;
class Page2StateSync;
class Page2TreeExpansion;
class Page2UsageMarks;
class Page2UsagePreload;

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
        MediaFolderEventBus &eventBus;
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
    ~Page2ViewModel() override;
    Q_DISABLE_COPY(Page2ViewModel)

    // ---- parts ----
    Page2RegisteredFolders &registered();
    const Page2RegisteredFolders &registered() const;
    Page2FolderOrder &order();
    Page2UsageMarks &usageMarks();
    Page2Rows &rows();
    const Page2Rows &rows() const;
    Page2LibraryMatches &libraryMatches();
    const Page2LibraryMatches &libraryMatches() const;
    Page2Selection &selection();
    const Page2Selection &selection() const;
    Page2ExistenceChecks &existence();
    Page2Duplicates &duplicates();
    Page2SelectionAnalysis &analysis();
    Page2Files &files();
    const Page2Files &files() const;
    Page2RestoreProgress &restoreProgress();
    const Page2RestoreProgress &restoreProgress() const;
    Page2UsagePreload &usagePreload();
    Page2StateSync &stateSync();
    const Page2StateSync &stateSync() const;
    Page2InteractionGate &interactionGate();
    Page2Invalidation &invalidation();
    Page2Pipeline &pipeline();
    Page2Refresh &refresh();
    const Page2Refresh &refresh() const;
    Page2Restore &restore();
    const Page2Restore &restore() const;
    Page2Deletion &deletion();
    Page2TreeExpansion &expansion();
    const Page2TreeExpansion &expansion() const;
    Page2FolderRemoval &removal();
    Page2Keyboard &keyboard();
    const Page2Keyboard &keyboard() const;

    // The page left the window: every task of the page ends, and page 2's
    // analysis no longer shows as running.
    void cancelAllTasks();

private:
    void connectParts();
    void subscribePage2Events();
    void observeRegistryAndUsage();

    Services m_services;
    // The parts, in the order they are built; behind a pointer so that
    // an edit of a part rebuilds only the sources that use it.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace rc
