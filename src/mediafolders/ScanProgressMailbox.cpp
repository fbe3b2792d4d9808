#include "mediafolders/ScanProgressMailbox.h"

#include <QThread>

#include <algorithm>

namespace rc {

void ScanProgressMailbox::post(qint64 count)
{
    append(count);
    dispatch(false);
}

void ScanProgressMailbox::finish(std::optional<qint64> finalCount)
{
    if (finalCount)
        append(*finalCount);
    if (m_context && QThread::currentThread() == m_context->thread())
        deliver(true);
    else
        dispatch(true);
}

void ScanProgressMailbox::append(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    m_pending.append(count);
}

void ScanProgressMailbox::dispatch(bool atEnd)
{
    if (const QPointer<QObject> context = m_context)
        QMetaObject::invokeMethod(
            context.data(), [mailbox = shared_from_this(), atEnd] { mailbox->deliver(atEnd); }, Qt::QueuedConnection);
}

// On the context's thread. Before the end, only the counts that follow on
// without a gap; at the end, with every worker done, all of them.
void ScanProgressMailbox::deliver(bool atEnd)
{
    QList<qint64> counts;
    {
        QMutexLocker lock(&m_mutex);
        std::sort(m_pending.begin(), m_pending.end());
        qint64 next = (m_delivered / 1000 + 1) * 1000;
        qsizetype taken = 0;
        for (; taken < m_pending.size(); ++taken) {
            const qint64 count = m_pending.at(taken);
            if (!atEnd && count > m_delivered && count != next)
                break;
            next = std::max(next, count + 1000);
        }
        counts = m_pending.first(taken);
        m_pending.remove(0, taken);
    }
    for (const qint64 count : std::as_const(counts)) {
        if (!m_context || count <= m_delivered)
            continue;
        m_delivered = count;
        m_report(count);
    }
}

} // namespace rc
