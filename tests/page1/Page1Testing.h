#pragma once

#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/AnalysisTaskManager.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPQuickScanService.h"
#include "model/MediaFolderEventBus.h"
#include "monitored/MonitoredTesting.h"
#include "pages/libraries/Page1LibraryAnalysis.h"
#include "pages/libraries/Page1ViewModel.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/RelinkTesting.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "support/AsyncWaits.h"
#include "support/FakeVolumeInfo.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/LibraryRecordFollowUp.h"
#include "usage/MediaFilePlacement.h"

#include <QFutureInterface>
#include "appservices/UserDefaults.h"
#include "pages/libraries/Page1Enrichment.h"
#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace rc::test {

// The model's own seam to the other half: analyses that end when the test
// says (a latch per library) or at once, with the outcome the test set.
class FakePipeline final : public Page1LibraryPipeline
{
public:
    bool holdAnalyses = false;
    QHash<QString, LibraryAnalysisOutcome> outcomes; // absent: the analysis yields nothing
    QStringList started;
    int running = 0;
    int maxRunning = 0;
    int drains = 0;

    QCoro::Task<std::optional<LibraryAnalysisOutcome>> analyzeAndEnrichLibrary(
        QString libraryURL, bool, std::function<void(double)> progress, CancellationToken cancel) override
    {
        started.append(libraryURL);
        maxRunning = std::max(maxRunning, ++running);
        if (progress)
            progress(0.5);
        if (holdAnalyses) {
            QFutureInterface<void> latch;
            latch.reportStarted();
            m_latches.insert(libraryURL, latch);
            co_await latch.future();
        }
        --running;
        // As the real analysis does: a task cancelled while it waited
        // yields nothing.
        if (!outcomes.contains(libraryURL) || cancel.isCancelled())
            co_return std::nullopt;
        co_return outcomes.value(libraryURL);
    }

    QCoro::Task<> drainPendingEnrichments() override
    {
        ++drains;
        co_return;
    }

    bool isHeld(const QString &url) const { return m_latches.contains(url); }
    void release(const QString &url)
    {
        QFutureInterface<void> latch = m_latches.take(url);
        latch.reportFinished();
    }

private:
    QHash<QString, QFutureInterface<void>> m_latches;
};

// One page 1 model over real services in a temporary environment (storage
// folder, volumes folder "Media" mounted, preferences) on a fake clock, with
// fakes only at the model's own seams (the analysis pipeline, the
// manage-media model maker).
struct Page1Rig : MonitoredRig {
    FakeVolumeInfo volumeInfo{env.volumesFolder()};
    QString media = env.makeVolume(QStringLiteral("Media"));
    UserDefaults settings{env.root() + QStringLiteral("/prefs.json")};
    AppPreferences preferences{settings};
    MediaFolderEventBus page2;
    AnalysisTaskManager tasks{clock};
    FileDuplicationTracker duplicates{clock};
    Page3SnapshotStorageManager page3Snapshots{clock};
    AutoRelinkSnapshotStorageManager relinkSnapshots{clock};
    SymlinkSizeLoader sizeLoader{clock, tasks, metadata};
    CrossStoreDirtyQueue dirtyQueue;
    FolderAnalysisStorageManager folderAnalyses{clock, profiler};
    CrossAnalysisService crossAnalysis{clock, store, folderAnalyses};
    FakePipeline pipeline;
    // The real scan over the volumes folder (no disk index on Linux).
    FCPQuickScanService quickScan{FCPQuickScanService::Environment{{}, [this] { return QStringList{media}; }}};
    int usageRefreshes = 0;
    QList<MediaFolder> mediaFolders;
    QHash<QString, FolderAnalysisResult> storedAnalyses; // the folder analyses in memory
    int usedPathUpdates = 0;
    MediaIndexCache mediaIndex{MediaIndexCache::Services{nullptr, [] { return 4; }, {}}};
    RecordingFileOperations fileOperations;
    int manageMediaModelsMade = 0;
    FirstPaintGate gate{clock};
    int preloadCancels = 0;
    QList<AnalyticsEvent> events;
    QList<QVariantMap> eventParameters; // in step with `events`
    // The files the record follow-ups placed, one list per placement;
    // the trees and the duplicates are page 3's and not in this rig.
    struct RecordingPlacement final : MediaFilePlacement {
        QList<QStringList> placed;
        QCoro::Task<QSet<QUuid>> placeFiles(QStringList added, QStringList) override
        {
            placed.append(added);
            co_return QSet<QUuid>{};
        }
        QStringList announceChangedFolders(const QSet<QUuid> &) override { return {}; }
    } placement;
    LibraryRecordFollowUp recordFollowUp{{crossAnalysis, placement, page2}};
    // The manage-media model: a real view model without its link-status half.
    std::function<ManageMediaModels()> makeManageMedia = [this] {
        ++manageMediaModelsMade;
        auto viewModel = std::make_shared<AutoRelinkViewModel>(AutoRelinkViewModel::Services{
            clock, bus, page2, volumes, preferences, mediaIndex, relinkSnapshots, fileOperations, nullptr, nullptr,
            nullptr, nullptr, {}, [this] { return mediaFolders; }, [] { return quint64(1); }, {}, {}, {},
            [] { return 4; }});
        return ManageMediaModels{viewModel, nullptr};
    };
    // The real analysis of libraries, for the model that makeAnalysingModel
    // makes; its media folder refreshes are recorded.
    QList<QUuid> refreshedMediaFolders;
    Page1LibraryAnalysis analysis{Page1LibraryAnalysis::Services{
        clock, store, crossAnalysis, recordFollowUp, dirtyQueue, bus, duplicates, metadata,
        [this](QUuid id) -> QCoro::Task<> {
            refreshedMediaFolders.append(id);
            co_return;
        }}};
    Page1LibraryPipeline *usedPipeline = &pipeline;
    std::unique_ptr<Page1ViewModel> model;

    Page1Rig()
    {
        volumeInfo.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        volumeInfo.setVolume(media, QStringLiteral("Media"));
        volumeInfo.install();
        clearPathCachesNow();
        make();
    }

    // The services' own detached work (a snapshot-id recompute, a write)
    // ends before they go.
    ~Page1Rig()
    {
        model.reset();
        // The tracker's operations land on its own thread; the tasks waiting
        // for them finish in a later turn, with the services still there.
        duplicates.waitForUpdates();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    }

    Page1ViewModel &makeModel()
    {
        model.reset();
        Page1ViewModel::Services services{clock,          bus,          page2,         preferences,    *manager,
                                          store,          duplicates,   page3Snapshots, relinkSnapshots, sizeLoader,
                                          dirtyQueue,     crossAnalysis, metadata,
                                          [this] { return mediaFolders; },
                                          [this](const QString &folder) -> std::optional<FolderAnalysisResult> {
                                              if (!storedAnalyses.contains(folder))
                                                  return std::nullopt;
                                              return storedAnalyses.value(folder);
                                          },
                                          [this](const FolderAnalysisResult &) { ++usedPathUpdates; },
                                          usedPipeline,
                                          [this] { return makeManageMedia ? makeManageMedia() : ManageMediaModels{}; },
                                          &tasks,
                                          &gate,
                                          [this] { ++preloadCancels; },
                                          [this](AnalyticsEvent event, QVariantMap parameters) {
                                              events.append(event);
                                              eventParameters.append(parameters);
                                          },
                                          &watcher,
                                          recordFollowUp};
        services.quickScan = &quickScan;
        services.refreshUsageFromIndex = [this] { ++usageRefreshes; };
        model = std::make_unique<Page1ViewModel>(services);
        analysis.attach(&model->enrichment());
        return *model;
    }

    // A model whose libraries are analysed for real.
    Page1ViewModel &makeAnalysingModel()
    {
        usedPipeline = &analysis;
        return makeModel();
    }
};

inline FCPMediaFile mediaFile(const QString &name, MediaKind kind = MediaKind::video,
                              const QString &folder = QStringLiteral("/L.fcpbundle/E.fcpevent/Original Media"))
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.name = name;
    file.url = folder + u'/' + name;
    file.mediaType = kind;
    file.sizeBytes = 100;
    return file;
}

inline FCPMediaFile linkTo(const QString &name, const QString &target,
                           const QString &folder = QStringLiteral("/L.fcpbundle/E.fcpevent/Original Media"))
{
    FCPMediaFile file = mediaFile(name, MediaKind::video, folder);
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.sizeBytes = -1;
    return file;
}

inline QStringList namesOf(const QList<FCPMediaFile> &files)
{
    QStringList names;
    for (const FCPMediaFile &file : files)
        names.append(file.name);
    return names;
}

inline StoredLibraryData recordOf(const QString &path, const QList<FCPMediaFile> &originals,
                                  const QList<FCPMediaFile> &links, qint64 version = 9)
{
    StoredLibraryData record;
    record.version = version;
    record.info.id = QUuid::createUuid();
    record.info.name = QFileInfo(path).completeBaseName();
    record.info.url = path;
    record.libraryModificationDate = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    record.storedAt = record.libraryModificationDate;
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    record.validSymlinkCount = links.size();
    return record;
}

} // namespace rc::test
