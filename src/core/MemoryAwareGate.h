#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <QMutex>

#include <qcoro/qcorotask.h>

namespace rc {

// Admits heavy work only while memory pressure is normal and a share of
// physical memory is available (free plus inactive). A task that cannot get
// in polls every 0.5 s; from its maxWaitAttempts-th attempt it is let in
// anyway while fewer than maxFallbackActive tasks hold the gate, except under
// critical pressure, where it keeps waiting.
//
// There is no queue: waiting tasks poll independently and whichever finds
// memory first goes first. Only the admission count is shared state.
class MemoryAwareGate
{
public:
    MemoryAwareGate(qint64 maxWaitAttempts, qint64 maxFallbackActive, double shareOfPhysicalMemory,
                    Clock &clock = Clock::system());
    MemoryAwareGate(const MemoryAwareGate &) = delete;
    MemoryAwareGate &operator=(const MemoryAwareGate &) = delete;

    // True when admitted (the caller then holds one admission and must
    // release() it when its work ends), false when `token` ended the wait.
    // The first check admits even a cancelled caller; cancellation is seen
    // from the first sleep on.
    QCoro::Task<bool> acquire(CancellationToken token = CancellationToken::none());

    // Gives back one admission; never goes below 0.
    void release();

    quint64 requiredAvailableBytes() const { return m_requiredAvailableBytes; }
    qint64 activeCount() const;

private:
    bool memoryAllowsAdmission() const;
    quint64 availableMemoryBytes() const;
    bool tryFallbackAdmission();
    void admit(bool loggedCriticalWait, qint64 attempt);

    const quint64 m_requiredAvailableBytes;
    const qint64 m_maxWaitAttempts;
    const qint64 m_maxFallbackActive;
    Clock &m_clock;
    mutable QMutex m_mutex;
    qint64 m_activeCount = 0;
};

} // namespace rc
