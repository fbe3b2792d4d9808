#include "monitored/TimeBoundedRunner.h"

namespace rc {

TimeBoundedRunner::TimeBoundedRunner(Clock &clock, int maxThreads) : m_clock(clock), m_pool(new QThreadPool)
{
    m_pool->setMaxThreadCount(maxThreads);
}

TimeBoundedRunner::~TimeBoundedRunner()
{
    m_pool->clear();
    // Joining a thread stuck in the kernel on a dead mount would hang the
    // exit; such a pool is left to the process's end.
    if (m_pool->waitForDone(1000))
        delete m_pool;
}

QCoro::Task<> TimeBoundedRunner::resumeAfter(Clock &clock, std::chrono::milliseconds bound, CancellationToken timer,
                                             Continuation continuation)
{
    // Cancelled once the work has answered: the resume below is then a no-op.
    const bool elapsed = co_await clock.sleep(bound, timer);
    Q_UNUSED(elapsed);
    continuation.resume();
}

} // namespace rc
