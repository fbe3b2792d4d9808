#include "core/ThrottledProgress.h"

namespace rc {

ThrottledProgress::ThrottledProgress(ProgressCallback target, Clock &clock, std::chrono::milliseconds interval,
                                     Throttler::Trailing trailing)
    : m_target(std::move(target)), m_throttle(interval, [this] { publish(); }, clock, trailing)
{
}

void ThrottledProgress::report(qint64 completed, qint64 total, const QString &itemName)
{
    m_completed = completed;
    m_total = total;
    m_itemName = itemName;
    m_throttle.trigger();
}

void ThrottledProgress::reportNow(qint64 completed, qint64 total, const QString &itemName)
{
    m_completed = completed;
    m_total = total;
    m_itemName = itemName;
    m_throttle.runNow();
}

void ThrottledProgress::publish() const
{
    if (m_target)
        m_target(m_completed, m_total, m_itemName);
}

} // namespace rc
