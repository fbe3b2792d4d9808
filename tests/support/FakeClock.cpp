#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace rc::test {

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime FakeClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_start.addMSecs(m_elapsedMs + m_wallOffsetMs);
}

qint64 FakeClock::monotonicMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_elapsedMs;
}

void FakeClock::setNow(const QDateTime &now)
{
    QMutexLocker lock(&m_mutex);
    m_wallOffsetMs = m_start.msecsTo(now) - m_elapsedMs;
}

int FakeClock::pendingSleepers() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_sleepers.size());
}

QCoro::Task<bool> FakeClock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    if (token.isCancelled())
        co_return false;
    CancellationToken::CallbackId cancelId = 0;
    co_await suspendUntilResumed([&](Continuation continuation) {
        {
            QMutexLocker lock(&m_mutex);
            m_sleepers.emplace(std::make_pair(m_elapsedMs + duration.count(), m_sequence++), continuation);
        }
        // A cancelled sleeper stays in the table as resumed; advance() drops it.
        cancelId = token.onCancel([continuation] { continuation.resume(); });
    });
    token.removeCallback(cancelId);
    co_return !token.isCancelled();
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    qint64 target;
    {
        QMutexLocker lock(&m_mutex);
        target = m_elapsedMs + by.count();
    }
    drainEvents();
    for (;;) {
        QList<Continuation> due;
        {
            QMutexLocker lock(&m_mutex);
            // Cancelled sleepers were resumed already; forget them.
            for (auto it = m_sleepers.begin(); it != m_sleepers.end();)
                it = it->second.isResumed() ? m_sleepers.erase(it) : std::next(it);
            if (m_sleepers.empty() || m_sleepers.begin()->first.first > target) {
                m_elapsedMs = target;
                break;
            }
            const qint64 at = m_sleepers.begin()->first.first;
            m_elapsedMs = std::max(m_elapsedMs, at);
            while (!m_sleepers.empty() && m_sleepers.begin()->first.first <= at) {
                due.append(m_sleepers.begin()->second);
                m_sleepers.erase(m_sleepers.begin());
            }
        }
        for (const auto &c : due)
            c.resume();
        drainEvents();
    }
    drainEvents();
}

void drainEvents()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace rc::test
