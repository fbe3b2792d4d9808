#pragma once

#include "bootstrap/BootstrapLimiter.h"
#include "bootstrap/BootstrapMetricsCollector.h"
#include "bootstrap/PreloadTask.h"
#include "bootstrap/RestoreReporter.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Continuation.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace rc {

class P2RestartProfiler;
class StartupRestoreServices;

// The steps of one start-up restore run, in order, with the progress each
// reports, the step timings it records and the work it hands to background
// tasks. The parallel path releases the UI at 0.2 and preloads the six
// stores four at a time; the sequential path does everything one after the
// other. Neither fails: the manager's verification decides.
//
// The run's coroutine runs on the main thread, where every service it calls
// lives; the heavy work behind each call (file reads, decoding, the index
// build, hashing) runs in those services' own background tasks, so the run
// itself only sequences. No step checks for cancellation: a cancelled run
// goes on to its end (its pauses end at once) and its reports are dropped by
// the manager unless it is still the current run.
class StartupBootstrapActor
{
public:
    static constexpr std::chrono::milliseconds kPreloadTaskTimeout{60000};
    static constexpr std::chrono::milliseconds kPause{50};
    static constexpr qint64 kPreloadConcurrency = 4;
    static constexpr qsizetype kSlowStepLines = 5;

    StartupBootstrapActor(StartupRestoreServices &services, Clock &clock, P2RestartProfiler &profiler,
                          std::chrono::milliseconds preloadTaskTimeout = kPreloadTaskTimeout);
    StartupBootstrapActor(const StartupBootstrapActor &) = delete;
    StartupBootstrapActor &operator=(const StartupBootstrapActor &) = delete;

    std::chrono::milliseconds preloadTaskTimeout() const { return m_preloadTaskTimeout; }

    // One whole run: the chosen path, then the slow-step lines and the last report.
    QCoro::Task<> runBootstrap(bool parallel, RestoreReporter reporter, CancellationToken token);
    QCoro::Task<> runSequentialRestore(std::shared_ptr<BootstrapMetricsCollector> metrics,
                                       RestoreReporter reporter);

    // The six specs, in their fixed order, titles looked up now.
    QList<PreloadTaskSpec> preloadTaskSpecs() const;
    // True when the operation ended within the limit, counted from the call
    // (waiting for a permit included). A preload that lost keeps its place
    // in the limiter's queue and, once it runs, its permit until it ends.
    QCoro::Task<bool> runPreloadTaskWithTimeout(PreloadTaskSpec task, std::shared_ptr<BootstrapLimiter> limiter,
                                                std::shared_ptr<BootstrapMetricsCollector> metrics);
    QCoro::Task<> runPreloadBundle(std::shared_ptr<BootstrapMetricsCollector> metrics, RestoreReporter reporter);

    // Adopts the stored reverse index or builds it, then starts the
    // database's reconciliation in the background (which, when it succeeds,
    // starts the idle worker and the metadata self-heal). The media
    // signature the reconciliation compares is taken in the background too,
    // once the folder structures restored in the background are in: taken
    // before, it would read every structure file on the main thread.
    QCoro::Task<> restoreCrossAnalysisIndex();

    // The folder structures' background restore of this run, for the
    // signature: ended until a run starts one.
    struct StructureRestore {
        bool ended = true;
        QList<Continuation> waiting;
        void end();
    };

private:
    QCoro::Task<> runParallelRestore(std::shared_ptr<BootstrapMetricsCollector> metrics, RestoreReporter reporter,
                                     CancellationToken token);
    void reportSlowSteps(const BootstrapMetricsCollector &metrics, const RestoreReporter &reporter) const;
    void recordStep(BootstrapMetricsCollector &metrics, const QString &name, qint64 startMs) const;
    QCoro::Task<> pause(CancellationToken token);

    StartupRestoreServices &m_services;
    Clock &m_clock;
    P2RestartProfiler &m_profiler;
    std::chrono::milliseconds m_preloadTaskTimeout;
    std::shared_ptr<StructureRestore> m_structureRestore = std::make_shared<StructureRestore>();
};

} // namespace rc
