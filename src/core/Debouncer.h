#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace rc {

// Runs `action` once, `delay` after the last schedule() (a restarted
// single-shot timer). Lives on one thread with an event loop; the action runs
// there. Destroying the debouncer drops a pending run.
class Debouncer
{
public:
    Debouncer(std::chrono::milliseconds delay, std::function<void()> action, Clock &clock = Clock::system());
    ~Debouncer();
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void schedule();
    void cancel();
    // Runs a pending action now (termination flushes).
    void flush();
    bool isPending() const { return m_pending; }

private:
    void run();

    std::chrono::milliseconds m_delay;
    std::function<void()> m_action;
    Clock &m_clock;
    CancellationToken m_token = CancellationToken();
    bool m_pending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Runs `action` at most once per `interval`: the first trigger runs at once,
// triggers inside the interval coalesce into one trailing run at its end.
class Throttler
{
public:
    Throttler(std::chrono::milliseconds interval, std::function<void()> action, Clock &clock = Clock::system());
    ~Throttler();
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    void trigger();
    void cancel();
    bool isPending() const { return m_pending; }

private:
    void run();

    std::chrono::milliseconds m_interval;
    std::function<void()> m_action;
    Clock &m_clock;
    CancellationToken m_token = CancellationToken();
    bool m_pending = false;
    bool m_hasRun = false;
    qint64 m_lastRunMs = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rc
