#include "fileops/FileJob.h"

namespace rc {

ProgressRateLimiter::ProgressRateLimiter(ProgressCallback target, Clock &clock, std::chrono::milliseconds interval)
    : m_target(std::move(target)), m_clock(clock), m_intervalMs(interval.count())
{
}

void ProgressRateLimiter::report(qint64 completed, qint64 total, const QString &fileName)
{
    if (!m_target)
        return;
    const qint64 now = m_clock.monotonicMs();
    if (m_lastMs && now - *m_lastMs < m_intervalMs) {
        m_held = Held{completed, total, fileName};
        return;
    }
    m_lastMs = now;
    m_held.reset();
    m_target(completed, total, fileName);
}

void ProgressRateLimiter::flush()
{
    if (!m_target || !m_held)
        return;
    const Held held = *m_held;
    m_held.reset();
    m_lastMs = m_clock.monotonicMs();
    m_target(held.completed, held.total, held.fileName);
}

ByteProgressPoller::ByteProgressPoller(std::shared_ptr<ByteProgressBox> box, std::function<void(qint64 bytes)> report,
                                       std::chrono::milliseconds interval)
{
    if (!report)
        return;
    report(box->bytes());
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(interval);
    QObject::connect(m_timer.get(), &QTimer::timeout, [box, report] { report(box->bytes()); });
    m_timer->start();
}

ByteProgressPoller::~ByteProgressPoller() = default;

} // namespace rc
