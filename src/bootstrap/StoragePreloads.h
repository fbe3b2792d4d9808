#pragma once

#include "bootstrap/BootstrapLimiter.h"
#include "bootstrap/BootstrapMetricsCollector.h"
#include "bootstrap/PreloadTask.h"
#include "bootstrap/RestoreReporter.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace rc {

class Clock;
class StartupRestoreServices;

// The parallel restore's six store preloads: run four at a time, each within
// its time limit, the bar moved from 0.2 to 0.55 as they finish. A preload
// that overran its limit goes on in the background and is named in the
// bundle's last report. Main thread.
class StoragePreloads
{
public:
    static constexpr std::chrono::milliseconds kPreloadTaskTimeout{60000};
    static constexpr qint64 kPreloadConcurrency = 4;

    StoragePreloads(StartupRestoreServices &services, Clock &clock,
                    std::chrono::milliseconds preloadTaskTimeout = kPreloadTaskTimeout);
    StoragePreloads(const StoragePreloads &) = delete;
    StoragePreloads &operator=(const StoragePreloads &) = delete;

    std::chrono::milliseconds preloadTaskTimeout() const { return m_preloadTaskTimeout; }

    // The six specs, in their fixed order, titles looked up now.
    QList<PreloadTaskSpec> preloadTaskSpecs() const;
    // True when the operation ended within the limit, counted from the call
    // (waiting for a permit included). A preload that lost keeps its place
    // in the limiter's queue and, once it runs, its permit until it ends.
    QCoro::Task<bool> runPreloadTaskWithTimeout(PreloadTaskSpec task, std::shared_ptr<BootstrapLimiter> limiter,
                                                std::shared_ptr<BootstrapMetricsCollector> metrics);
    QCoro::Task<> runPreloadBundle(std::shared_ptr<BootstrapMetricsCollector> metrics, RestoreReporter reporter);

private:
    StartupRestoreServices &m_services;
    Clock &m_clock;
    std::chrono::milliseconds m_preloadTaskTimeout;
};

} // namespace rc
