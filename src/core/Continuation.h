#pragma once

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace rc {

// A suspended coroutine that can be resumed exactly once, from any thread.
//
// The coroutine always continues on the thread it was suspended on (through
// that thread's event loop), never on the resumer's: services bound to the
// main thread and actors with their own thread rely on that. A thread without
// an event loop is resumed inline instead.
//
// resume() returns true for the one call that actually resumed; later calls
// (a cancel racing a grant) return false and do nothing.
class Continuation
{
public:
    Continuation() = default;

    bool resume() const
    {
        if (!m_state || m_state->done.exchange(true, std::memory_order_acq_rel))
            return false;
        auto state = m_state;
        if (state->dispatcher) {
            // Always through the event loop, also from the same thread, so the
            // resumer finishes its own step first (no re-entrancy into it).
            QMetaObject::invokeMethod(
                state->dispatcher.data(), [state] { state->handle.resume(); }, Qt::QueuedConnection);
            return true;
        }
        int expected = Suspending;
        if (state->phase.compare_exchange_strong(expected, ResumedEarly, std::memory_order_acq_rel))
            return true; // the awaiter sees it and does not suspend
        state->handle.resume();
        return true;
    }

    bool isResumed() const { return m_state && m_state->done.load(std::memory_order_acquire); }

private:
    template<typename F> friend class SuspendAwaiter;

    enum Phase { Suspending, Suspended, ResumedEarly };
    struct State {
        std::coroutine_handle<> handle;
        QThread *thread = nullptr;
        QPointer<QAbstractEventDispatcher> dispatcher;
        std::atomic<bool> done{false};
        std::atomic<int> phase{Suspending};
    };
    std::shared_ptr<State> m_state;
};

template<typename F>
class SuspendAwaiter
{
public:
    explicit SuspendAwaiter(F register_) : m_register(std::move(register_)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        auto state = std::make_shared<Continuation::State>();
        state->handle = handle;
        state->thread = QThread::currentThread();
        state->dispatcher = QAbstractEventDispatcher::instance(state->thread);
        Continuation continuation;
        continuation.m_state = state;
        m_register(continuation);
        // Without an event loop a resume during registration cannot be
        // deferred; not suspending at all is the equivalent.
        int expected = Continuation::Suspending;
        return state->phase.compare_exchange_strong(expected, Continuation::Suspended,
                                                    std::memory_order_acq_rel);
    }

    void await_resume() const noexcept {}

private:
    F m_register;
};

// co_await suspendUntilResumed([&](Continuation c) { waiters.push_back(c); });
// The callback stores the continuation; whoever holds it resumes the caller.
template<typename F>
SuspendAwaiter<F> suspendUntilResumed(F register_)
{
    return SuspendAwaiter<F>(std::move(register_));
}

} // namespace rc
