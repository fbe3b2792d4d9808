#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace rc {

// Cooperative cancellation shared between an owner and the work it started.
// QCoro tasks have no cancellation of their own: long work takes a token,
// checks it where its contract says, and waits (semaphore, gate, sleep)
// register a callback so that a cancel wakes them at once.
//
// Copies share one state. cancel() is idempotent; callbacks run exactly once,
// on the cancelling thread, outside the token's lock.
class CancellationToken
{
public:
    CancellationToken();

    // A token nobody can cancel, for callers that have no owner to stop them.
    static CancellationToken none();

    // A token cancelled as soon as either of the two is (at once when one
    // already is), for work that two owners may stop. Cancelling it stops
    // neither of them. Each source keeps a callback until it is cancelled or
    // gone, so link only tokens that live as long as one job.
    static CancellationToken either(const CancellationToken &first, const CancellationToken &second);

    bool isCancelled() const;
    void cancel();

    // Runs callback once when the token is cancelled: at once, on this thread,
    // when it already was. The id removes a callback that is no longer wanted.
    using CallbackId = quint64;
    CallbackId onCancel(std::function<void()> callback);
    void removeCallback(CallbackId id);

    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    struct State;
    explicit CancellationToken(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

// Registers a cancel callback for the lifetime of a scope.
class CancellationRegistration
{
public:
    CancellationRegistration(CancellationToken token, std::function<void()> callback);
    ~CancellationRegistration();
    CancellationRegistration(const CancellationRegistration &) = delete;
    CancellationRegistration &operator=(const CancellationRegistration &) = delete;

private:
    CancellationToken m_token;
    CancellationToken::CallbackId m_id;
};

} // namespace rc
