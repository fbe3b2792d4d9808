#pragma once

#include "bootstrap/BootstrapMetricsCollector.h"
#include "bootstrap/CrossAnalysisIndexRestore.h"
#include "bootstrap/RestoreReporter.h"
#include "bootstrap/SequentialRestore.h"
#include "bootstrap/StoragePreloads.h"
#include "bootstrap/RestoreGate.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"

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
    static constexpr std::chrono::milliseconds kPause{50};
    static constexpr qsizetype kSlowStepLines = 5;

    StartupBootstrapActor(StartupRestoreServices &services, Clock &clock, P2RestartProfiler &profiler,
                          std::chrono::milliseconds preloadTaskTimeout = StoragePreloads::kPreloadTaskTimeout);
    StartupBootstrapActor(const StartupBootstrapActor &) = delete;
    StartupBootstrapActor &operator=(const StartupBootstrapActor &) = delete;

    // One whole run: the chosen path, then the slow-step lines and the last
    // report. The background work that can wait for the pages waits for
    // `outcome`, which the caller ends once it has published the run's
    // outcome.
    QCoro::Task<> runBootstrap(bool parallel, RestoreReporter reporter, CancellationToken token,
                               std::shared_ptr<RestoreGate> outcome);

    // The run's steps that stand on their own.
    StoragePreloads &preloads() { return m_preloads; }
    SequentialRestore &sequentialRestore() { return m_sequential; }
    CrossAnalysisIndexRestore &indexRestore() { return m_indexRestore; }

private:
    QCoro::Task<> runParallelRestore(std::shared_ptr<BootstrapMetricsCollector> metrics, RestoreReporter reporter,
                                     CancellationToken token, std::shared_ptr<RestoreGate> outcome);
    void reportSlowSteps(const BootstrapMetricsCollector &metrics, const RestoreReporter &reporter) const;
    QCoro::Task<> pause(CancellationToken token);

    StartupRestoreServices &m_services;
    Clock &m_clock;
    P2RestartProfiler &m_profiler;
    StoragePreloads m_preloads;
    SequentialRestore m_sequential;
    CrossAnalysisIndexRestore m_indexRestore;
    std::shared_ptr<RestoreGate> m_structureRestore = std::make_shared<RestoreGate>();
};

} // namespace rc
