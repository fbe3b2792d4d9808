#pragma once

#include "appservices/UsageEventLog.h"
#include "core/CancellationToken.h"
#include "library/FCPLibraryDiscoveryService.h"
#include "model/FCPLibraryInfo.h"
#include "model/MonitoredFolder.h"
#include "pages/libraries/Page1Types.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QThreadPool;

namespace rc {

class AnalysisTaskManager;
class Clock;
class CrossAnalysisService;
class FCPLibraryStorageManager;
class Page1FolderStates;
class Page1Keyboard;
class Page1ShownLibrary;
class MediaFolderEventBus;

// The analysis runs of an add operation, the steps of its page-1 pipeline:
// the discovery of the new folders' libraries, at most three analyses at
// once with their outcomes reaching the folder tables one by one (a failed
// library goes back to not started), the automatic choice of the first
// library, the render statistics of each analysed one, then the usage from
// the index and the ready list. GUI thread; the discovery and measurements
// run on pools.
class Page1AnalysisRuns : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        FCPLibraryStorageManager &libraryStore;
        CrossAnalysisService &crossAnalysis;
        MediaFolderEventBus &page2Events;
        // The page's analysis progress; null: no run reports progress.
        AnalysisTaskManager *tasks = nullptr;
        // The analysis of a library; null: every library fails.
        Page1LibraryPipeline *pipeline = nullptr;
        // Usage events with their parameters; may be empty.
        UsageEventLog logEvent;
        // Recomputes the global file usage from the index; may be empty.
        std::function<void()> refreshUsageFromIndex;
        // The page's low-priority pool, for the render statistics.
        QThreadPool &utilityPool;
    };

    // The shared state of one analysis run over libraries of new folders.
    struct AnalysisRun {
        QList<std::pair<QUuid, QString>> libraries; // folder id, library URL
        QSet<QString> linkTargetPaths;
        QList<std::pair<QString, StoredLibraryData>> analyzedRecords;
        std::optional<QString> pendingSelectionURL;
        QHash<QUuid, int> completedByFolder;
        int completionIncrement = 1;
        QHash<QUuid, int> librariesPerFolder;
    };

    static constexpr int kConcurrentLibraryAnalyses = 3;
    static constexpr std::chrono::milliseconds kAutoSelectDelay{500};

    struct Parts {
        const Page1ShownLibrary &shownLibrary;
        Page1FolderStates &folderStates;
        Page1Keyboard &keyboard;
    };

    Page1AnalysisRuns(Services services, Parts parts, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1AnalysisRuns)

    // The libraries of each folder (or why it could not be listed), one
    // worker per folder; pairs in the order they finish.
    using FolderListing = std::pair<QUuid, FCPLibraryDiscoveryService::LibraryListing>;
    QCoro::Task<QList<FolderListing>> discoverLibrariesInFolders(QList<MonitoredFolder> folders);
    // The pipeline's three steps.
    QCoro::Task<> runLibraryAnalysisBatch(std::shared_ptr<AnalysisRun> run);
    void runCrossAnalysisStep();
    void runAnalysisCompletionStep(const QList<MonitoredFolder> &newFolders);

signals:
    // A library's render statistics were measured (and saved when it still
    // had a record).
    void renderStatsRefreshed(const QString &libraryURL);
    // The automatic selection of an analysed library has decided.
    void autoSelectionDecided(const QString &libraryURL);

private:
    // One analysed library of a run; no record when the analysis failed.
    struct LibraryRunOutcome {
        QUuid folderId;
        QString libraryURL;
        std::optional<StoredLibraryData> cachedData;
        QSet<QString> targetPaths;
    };
    QCoro::Task<LibraryRunOutcome> runLibraryAnalysisChild(QUuid folderId, QString libraryURL,
                                                          CancellationToken cancel);
    void handleLibraryAnalysisResult(const LibraryRunOutcome &outcome, AnalysisRun &run);
    void autoSelectAnalyzedLibrary(QString libraryURL);
    void refreshLibraryRenderStats(QString libraryURL);
    void saveLibraryRenderStats(const QString &libraryURL, const FCPRenderStats &stats);

    Services m_services;
    Parts m_parts;
};

} // namespace rc
