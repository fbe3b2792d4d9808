#include "core/RunningOperations.h"

#include <QEventLoop>
#include <QTimer>

namespace rc {

RunningOperations &RunningOperations::shared()
{
    static RunningOperations *operations = new RunningOperations; // lives to the last signal
    return *operations;
}

RunningOperations::Id RunningOperations::add(CancellationToken token)
{
    QMutexLocker lock(&m_lock);
    const Id id = m_next++;
    m_running.insert(id, std::move(token));
    return id;
}

void RunningOperations::remove(Id id)
{
    bool last = false;
    {
        QMutexLocker lock(&m_lock);
        last = m_running.remove(id) > 0 && m_running.isEmpty();
    }
    if (last)
        emit finished();
}

void RunningOperations::cancelAll()
{
    QList<CancellationToken> tokens;
    {
        QMutexLocker lock(&m_lock);
        tokens = m_running.values();
    }
    for (CancellationToken &token : tokens)
        token.cancel();
}

bool RunningOperations::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_running.isEmpty();
}

bool RunningOperations::cancelAllAndWait(int timeoutMs)
{
    cancelAll();
    if (isEmpty())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &RunningOperations::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    limit.start(timeoutMs);
    // The last one may have left between the test above and the connection.
    if (!isEmpty())
        loop.exec();
    return isEmpty();
}

} // namespace rc
