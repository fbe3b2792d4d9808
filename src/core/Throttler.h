#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

// The program's one throttle: lets something happen at most once per
// `interval` on the clock it is given (tests drive that clock). Two uses:
//
// - With an action, trigger() runs it at once when the interval since the
//   last run has passed (taking the place of a trailing run still waiting);
//   triggers inside the interval coalesce into one trailing run. That run
//   comes at the interval's end, or, with Trailing::afterRequest, a whole
//   interval after the trigger that started its wait.
// - Without one, as a gate: admit() answers whether an event may pass now
//   and counts it as a run, so that the events inside the interval are
//   dropped rather than deferred (progress reports).
//
// Times are on the clock's monotonic scale, so a wall-clock jump cannot hold
// it shut. The trailing run needs the owner's thread with an event loop and
// runs there; destroying the throttler drops it. admit(), isDue(),
// markRun(), reset() and setInterval() touch only the throttler's own
// fields: an owner may call them from any thread under a lock of its own.
class Throttler
{
public:
    enum class Trailing { atIntervalEnd, afterRequest };

    Throttler(std::chrono::milliseconds interval, std::function<void()> action, Clock &clock = Clock::system(),
              Trailing trailing = Trailing::atIntervalEnd);
    // A gate, for admit(): no action to run.
    explicit Throttler(std::chrono::milliseconds interval, Clock &clock = Clock::system());
    ~Throttler();
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    void trigger();
    // Drops a waiting trailing run and runs at once.
    void runNow();
    // Runs a waiting trailing run now (a job's end shows its last figures);
    // nothing when none waits.
    void flush();
    // True, and counted as a run, when the interval since the last run has
    // passed; false otherwise.
    bool admit();
    // Counts a run the owner made itself: the interval starts again now; a
    // waiting trailing run still comes.
    void markRun();
    void cancel();
    // Forgets the last run: the next trigger or admit passes at once.
    void reset();
    // The interval from the next trigger or admit on (one that depends on
    // what the owner is doing now).
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    bool isPending() const { return m_pending; }
    // Whether a trigger now would run at once.
    bool isDue() const;

private:
    void run();

    std::chrono::milliseconds m_interval;
    std::function<void()> m_action;
    Clock &m_clock;
    Trailing m_trailing = Trailing::atIntervalEnd;
    CancellationToken m_token = CancellationToken();
    bool m_pending = false;
    std::optional<qint64> m_lastRunMs; // none: the distant past
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rc
