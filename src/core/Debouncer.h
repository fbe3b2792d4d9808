#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
    // The same with another delay for this wait (one that depends on where
    // the work goes, say).
    void schedule(std::chrono::milliseconds delay);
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

// When something last happened, for the rules that let one event through per
// interval and drop (rather than defer) the others, as progress reports do.
// A value, so that it can sit in a record; the Throttler keeps its runs on it.
// Measured on the clock's monotonic scale, so a wall-clock jump cannot hold
// it shut.
struct IntervalMark {
    std::optional<qint64> lastMs; // none: the distant past

    bool hasPassed(const Clock &clock, std::chrono::milliseconds interval) const
    {
        return !lastMs || clock.monotonicMs() - *lastMs >= interval.count();
    }
    void mark(const Clock &clock) { lastMs = clock.monotonicMs(); }
};

// Runs `action` at most once per `interval`: a trigger once the interval
// since the last run has passed runs at once (and takes the place of a
// trailing run still waiting); triggers inside the interval coalesce into
// one trailing run. That run comes at the interval's end, or, with
// Trailing::afterRequest, a whole interval after the trigger that started
// its wait. Same threading as the Debouncer.
class Throttler
{
public:
    enum class Trailing { atIntervalEnd, afterRequest };

    Throttler(std::chrono::milliseconds interval, std::function<void()> action, Clock &clock = Clock::system(),
              Trailing trailing = Trailing::atIntervalEnd);
    ~Throttler();
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    void trigger();
    // Drops a waiting trailing run and runs at once.
    void runNow();
    // Counts a run the owner made itself: the interval starts again now; a
    // waiting trailing run still comes.
    void markRun();
    void cancel();
    bool isPending() const { return m_pending; }
    // Whether a trigger now would run at once.
    bool isDue() const;

private:
    void run();

    std::chrono::milliseconds m_interval;
    std::function<void()> m_action;
    Clock &m_clock;
    Trailing m_trailing;
    CancellationToken m_token = CancellationToken();
    bool m_pending = false;
    IntervalMark m_lastRun;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rc
