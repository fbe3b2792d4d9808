#pragma once

#include "core/Clock.h"
#include "core/Continuation.h"

#include <QMutex>

#include <map>

namespace rc::test {

// A clock that only moves when the test says so. advance() walks through the
// due sleepers in deadline order and lets each resumed coroutine run (and
// sleep again) before time moves on, so "wait 60 times 0.5 s" takes no real
// time at all.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token) override;

    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime &now); // moves wall time only
    int pendingSleepers() const;

private:
    mutable QMutex m_mutex;
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    qint64 m_wallOffsetMs = 0;
    quint64 m_sequence = 0;
    std::multimap<std::pair<qint64, quint64>, Continuation> m_sleepers;
};

// Runs posted events until nothing more happens (resumed coroutines, queued calls).
void drainEvents();

} // namespace rc::test
