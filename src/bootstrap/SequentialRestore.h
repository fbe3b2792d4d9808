#pragma once

#include "bootstrap/BootstrapMetricsCollector.h"
#include "bootstrap/RestoreReporter.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace rc {

class Clock;
class StartupRestoreServices;

// The start-up restore with the parallel path switched off: every store one
// after the other, each step timed, the bar from 0.05 to 0.94; only the
// folder structures' full restore goes on in the background. Main thread.
class SequentialRestore
{
public:
    SequentialRestore(StartupRestoreServices &services, Clock &clock);
    SequentialRestore(const SequentialRestore &) = delete;
    SequentialRestore &operator=(const SequentialRestore &) = delete;

    QCoro::Task<> runSequentialRestore(std::shared_ptr<BootstrapMetricsCollector> metrics,
                                       RestoreReporter reporter);

private:
    StartupRestoreServices &m_services;
    Clock &m_clock;
};

} // namespace rc
