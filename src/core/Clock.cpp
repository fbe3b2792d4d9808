#include "core/Clock.h"

#include "core/Continuation.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

namespace rc {

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

SystemClock::SystemClock() : m_start(std::chrono::steady_clock::now()) {}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - m_start).count();
}

QCoro::Task<bool> SystemClock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    if (token.isCancelled())
        co_return false;
    CancellationToken::CallbackId cancelId = 0;
    co_await suspendUntilResumed([&](Continuation continuation) {
        QTimer::singleShot(duration, Qt::PreciseTimer, QAbstractEventDispatcher::instance(),
                           [continuation] { continuation.resume(); });
        cancelId = token.onCancel([continuation] { continuation.resume(); });
    });
    token.removeCallback(cancelId);
    co_return !token.isCancelled();
}

} // namespace rc
