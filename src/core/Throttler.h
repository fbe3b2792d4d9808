#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/IntervalMark.h"

#include <chrono>
#include <functional>
#include <memory>

namespace rc {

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
