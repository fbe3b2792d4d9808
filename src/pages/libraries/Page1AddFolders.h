#pragma once

#include "appservices/UsageEventLog.h"
#include "core/CancellationToken.h"
#include "model/MonitoredFolder.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class AnalysisTaskManager;
class AutoRelinkSnapshotStorageManager;
class CrossAnalysisService;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class FileDuplicationTracker;
class GlobalFileMetadataCache;
class MonitoredFoldersManager;
class Page1AnalysisRuns;
class Page1Enrichment;
class LibraryEventBus;
class Page1FolderStates;
class Page1ManageMedia;
class Page1ShownLibrary;
class Page3SnapshotStorageManager;

// Adding library folders to page 1: an add operation registers the new
// entries one by one (each path once, in path order, none registered
// already), forgets what was stored under them that no other entry covers,
// and then analyses their libraries in one page-1 pipeline, after the
// operation before it has ended. Also the page's part of removing an entry.
// GUI thread.
class Page1AddFolders : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MonitoredFoldersManager &monitoredFolders;
        FCPLibraryStorageManager &libraryStore;
        CrossAnalysisService &crossAnalysis;
        CrossStoreDirtyQueue &dirtyQueue;
        LibraryEventBus &eventBus;
        FileDuplicationTracker &duplicates;
        GlobalFileMetadataCache &metadataCache;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        // The page's analysis progress; null: nothing is analysed.
        AnalysisTaskManager *tasks = nullptr;
        // Usage events with their parameters; may be empty.
        UsageEventLog logEvent;
    };

    struct Parts {
        Page1ShownLibrary &shownLibrary;
        Page1FolderStates &folderStates;
        Page1ManageMedia &manageMedia;
        Page1Enrichment &enrichment;
        Page1AnalysisRuns &analysisRuns;
    };

    // Libraries already known for a folder about to be registered, by the
    // folder's standardized path.
    using KnownLibraries = std::optional<QHash<QString, QStringList>>;

    // The handle of an add operation: its cancellation and its end.
    struct AddOperation {
        CancellationToken token;
        QFuture<void> finished;
    };

    Page1AddFolders(Services services, Parts parts, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1AddFolders)

    // Starts an add operation after the running one (which it waits for
    // before it analyses) and keeps its handle. `fromQuickScan`: the quick
    // scan's libraries, whose index changes are held until the end.
    void startAddMonitoringFolders(QStringList urls, bool fromQuickScan, KnownLibraries knownLibraries);
    const std::optional<AddOperation> &addFolderPipelineTask() const { return m_addFolderPipelineTask; }
    // Cancels the latest add operation and forgets its handle.
    void cancelAddOperation();
    // Whether an operation's pipeline runs between its start and its end: a
    // library chosen meanwhile leaves it running.
    bool hasRunningPipelines() const { return m_runningAddPipelines > 0; }
    // The page-state part of removing a monitored entry.
    void removeMonitoredFolder(const QUuid &folderId, const QList<QString> &libraryURLs);
    // The same for several entries as one change of the page's tables (a
    // stopped drive search takes back hundreds).
    struct RemovedEntry {
        QUuid folderId;
        QList<QString> libraryURLs;
    };
    void removeMonitoredFolders(const QList<RemovedEntry> &entries);

signals:
    // An add operation has run its finishing step.
    void addOperationFinished();
    // The quick scan's side of its add operation: an entry registered for
    // it, and the end of the registrations (not after a stop) with their
    // count.
    void quickScanFolderRegistered(const QUuid &folderId);
    void quickScanRegistrationsEnded(qsizetype registeredCount);

private:
    QCoro::Task<> addMonitoringFolders(QStringList urls, bool fromQuickScan, KnownLibraries knownLibraries,
                                       CancellationToken task, std::optional<AddOperation> previous);
    QCoro::Task<> analyzeAddedFolders(QList<MonitoredFolder> newFolders, KnownLibraries knownLibraries,
                                      bool selectFirstLibrary);
    void finishAddMonitoringFolders(const QList<MonitoredFolder> &newFolders, bool fromQuickScan);
    // Forgets the stored libraries under a folder just registered that no
    // other monitored entry covers.
    void purgeLibrariesUnderRegisteredFolder(const QString &folderPath, const QUuid &registeredId);

    Services m_services;
    Parts m_parts;
    std::optional<AddOperation> m_addFolderPipelineTask;
    int m_runningAddPipelines = 0;
};

} // namespace rc
