#include "core/CancellationToken.h"

#include <QtGlobal>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace rc {

struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    bool cancellable = true;
    std::mutex mutex;
    std::map<CallbackId, std::function<void()>> callbacks;
    CallbackId nextId = 1;
};

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

CancellationToken::CancellationToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}

CancellationToken CancellationToken::none()
{
    static const std::shared_ptr<State> never = [] {
        auto s = std::make_shared<State>();
        s->cancellable = false;
        return s;
    }();
    return CancellationToken(never);
}

CancellationToken CancellationToken::either(const CancellationToken &first, const CancellationToken &second)
{
    if (!first.m_state->cancellable)
        return second;
    if (!second.m_state->cancellable)
        return first;
    CancellationToken linked;
    // Weakly: a source that outlives the job holds no state of it.
    const std::weak_ptr<State> target = linked.m_state;
    const auto forward = [target] {
        if (const std::shared_ptr<State> state = target.lock())
            CancellationToken(state).cancel();
    };
    CancellationToken(first).onCancel(forward);
    CancellationToken(second).onCancel(forward);
    return linked;
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load(std::memory_order_acquire);
}

void CancellationToken::cancel()
{
    if (!m_state->cancellable)
        return;
    std::map<CallbackId, std::function<void()>> toRun;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
        toRun.swap(m_state->callbacks);
    }
    for (auto &[id, callback] : toRun)
        callback();
}

CancellationToken::CallbackId CancellationToken::onCancel(std::function<void()> callback)
{
    if (!m_state->cancellable)
        return 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled.load(std::memory_order_acquire)) {
            const CallbackId id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::removeCallback(CallbackId id)
{
    if (id == 0)
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->callbacks.erase(id);
}

CancellationRegistration::CancellationRegistration(CancellationToken token, std::function<void()> callback)
    : m_token(std::move(token)), m_id(m_token.onCancel(std::move(callback)))
{
}

CancellationRegistration::~CancellationRegistration()
{
    m_token.removeCallback(m_id);
}

} // namespace rc
