#include "core/AsyncSemaphore.h"

#include "core/Continuation.h"

#include <QMutex>
#include <QMutexLocker>

#include <list>
#include <optional>

namespace rc {

struct AsyncSemaphore::State {
    struct Waiter {
        QUuid id;
        Continuation continuation;
        std::shared_ptr<bool> granted;
    };

    mutable QMutex mutex;
    qint64 permits = 0;
    std::list<Waiter> waiters; // non-empty only while permits == 0

    // Takes the waiter out of the queue with its outcome fixed under the lock.
    // Whoever removes it (signal or cancel) decides the outcome, so a cancel
    // racing a grant can neither lose nor duplicate the permit.
    std::optional<Continuation> removeWaiter(const QUuid &id)
    {
        QMutexLocker lock(&mutex);
        for (auto it = waiters.begin(); it != waiters.end(); ++it) {
            if (it->id == id) {
                Continuation continuation = it->continuation;
                waiters.erase(it);
                return continuation;
            }
        }
        return std::nullopt;
    }
};

AsyncSemaphore::AsyncSemaphore(qint64 permits) : m_state(std::make_shared<State>())
{
    m_state->permits = permits;
}

AsyncSemaphore::~AsyncSemaphore() = default;

QCoro::Task<bool> AsyncSemaphore::wait(CancellationToken token)
{
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->permits >= 1) {
            --m_state->permits;
            co_return true;
        }
    }

    const QUuid id = QUuid::createUuid();
    auto granted = std::make_shared<bool>(false);
    CancellationToken::CallbackId cancelId = 0;
    // The state is held weakly: a cancel can run after this wait has ended
    // (the token swaps its callbacks out before running them), and by then the
    // semaphore may be gone.
    std::weak_ptr<State> weakState = m_state;
    co_await suspendUntilResumed([&](Continuation continuation) {
        {
            QMutexLocker lock(&m_state->mutex);
            // A signal() from another thread since the look above found no
            // waiter and left its permit: taken here, under the same lock
            // as the queueing, or it would wait beside a free permit.
            if (m_state->permits >= 1) {
                --m_state->permits;
                *granted = true;
                lock.unlock();
                continuation.resume();
                return;
            }
            m_state->waiters.push_back({id, continuation, granted});
        }
        // Registered only after the entry is queued, so a token that is already
        // cancelled (its callback runs right here) always finds it.
        cancelId = token.onCancel([weakState, id] {
            if (auto state = weakState.lock()) {
                if (auto continuation = state->removeWaiter(id))
                    continuation->resume();
            }
        });
    });
    token.removeCallback(cancelId);
    // Written under the lock before the resume; the resume orders it before us.
    co_return *granted;
}

void AsyncSemaphore::signal()
{
    std::optional<Continuation> next;
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->waiters.empty()) {
            ++m_state->permits;
            return;
        }
        auto &first = m_state->waiters.front();
        *first.granted = true;
        next = first.continuation;
        m_state->waiters.pop_front();
    }
    // Resumed outside the lock: on a thread without an event loop the waiter
    // runs inline and may call signal() itself.
    next->resume();
}

qint64 AsyncSemaphore::availablePermits() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->permits;
}

int AsyncSemaphore::waiterCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->waiters.size());
}

} // namespace rc
