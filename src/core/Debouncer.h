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

} // namespace rc
