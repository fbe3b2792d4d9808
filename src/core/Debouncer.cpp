#include "core/Debouncer.h"

#include "core/Throttler.h"

namespace rc {
namespace {

// Sleeps, then calls back unless the owner went away or the wait was cancelled.
QCoro::Task<> runAfter(Clock &clock, std::chrono::milliseconds delay, CancellationToken token,
                       std::weak_ptr<bool> alive, std::function<void()> callback)
{
    const bool slept = co_await clock.sleep(delay, token);
    if (!slept || alive.expired())
        co_return;
    callback();
}

} // namespace

Debouncer::Debouncer(std::chrono::milliseconds delay, std::function<void()> action, Clock &clock)
    : m_delay(delay), m_action(std::move(action)), m_clock(clock)
{
}

Debouncer::~Debouncer()
{
    m_alive.reset();
    m_token.cancel();
}

void Debouncer::schedule()
{
    schedule(m_delay);
}

void Debouncer::schedule(std::chrono::milliseconds delay)
{
    m_token.cancel();
    m_token = CancellationToken();
    m_pending = true;
    runAfter(m_clock, delay, m_token, m_alive, [this] { run(); });
}

void Debouncer::cancel()
{
    m_token.cancel();
    m_pending = false;
}

void Debouncer::flush()
{
    if (!m_pending)
        return;
    m_token.cancel();
    run();
}

void Debouncer::run()
{
    m_pending = false;
    m_action();
}

Throttler::Throttler(std::chrono::milliseconds interval, std::function<void()> action, Clock &clock,
                     Trailing trailing)
    : m_interval(interval), m_action(std::move(action)), m_clock(clock), m_trailing(trailing)
{
}

Throttler::Throttler(std::chrono::milliseconds interval, Clock &clock) : m_interval(interval), m_clock(clock) {}

Throttler::~Throttler()
{
    m_alive.reset();
    m_token.cancel();
}

bool Throttler::isDue() const
{
    return !m_lastRunMs || m_clock.monotonicMs() - *m_lastRunMs >= m_interval.count();
}

void Throttler::trigger()
{
    if (isDue()) {
        runNow();
        return;
    }
    if (m_pending)
        return;
    const qint64 since = m_clock.monotonicMs() - *m_lastRunMs; // not due: it has run
    const std::chrono::milliseconds wait =
        m_trailing == Trailing::afterRequest ? m_interval : std::chrono::milliseconds(m_interval.count() - since);
    m_pending = true;
    m_token = CancellationToken();
    runAfter(m_clock, wait, m_token, m_alive, [this] { run(); });
}

void Throttler::runNow()
{
    cancel();
    run();
}

void Throttler::flush()
{
    if (m_pending)
        runNow();
}

bool Throttler::admit()
{
    if (!isDue())
        return false;
    markRun();
    return true;
}

void Throttler::markRun()
{
    m_lastRunMs = m_clock.monotonicMs();
}

void Throttler::cancel()
{
    m_token.cancel();
    m_pending = false;
}

void Throttler::reset()
{
    m_lastRunMs.reset();
}

void Throttler::run()
{
    m_pending = false;
    markRun();
    if (m_action)
        m_action();
}

} // namespace rc
