#include "crossindex/CrossStoreDirtyQueue.h"

namespace rc {

namespace {

void takeEntries(QHash<QString, CrossStoreDirtyQueue::Op> &ops, int max, QStringList &removeList,
                 QStringList &syncList)
{
    qsizetype count = removeList.size() + syncList.size();
    if (count >= max)
        return;
    // Removals go first, so with more pending than fits they are never starved.
    for (const auto wanted : {CrossStoreDirtyQueue::Op::remove, CrossStoreDirtyQueue::Op::sync}) {
        for (auto it = ops.begin(); it != ops.end() && count < max;) {
            if (it.value() != wanted) {
                ++it;
                continue;
            }
            (wanted == CrossStoreDirtyQueue::Op::remove ? removeList : syncList).append(it.key());
            it = ops.erase(it);
            ++count;
        }
    }
}

} // namespace

CrossStoreDirtyQueue &CrossStoreDirtyQueue::shared()
{
    static CrossStoreDirtyQueue queue;
    return queue;
}

void CrossStoreDirtyQueue::mark(Kind kind, const QString &path, Op op)
{
    (kind == Kind::library ? m_libraryOps : m_folderOps).insert(path, op);
    notifyDirty();
}

void CrossStoreDirtyQueue::requestFullSync()
{
    m_fullSyncRequested = true;
    notifyDirty();
}

DrainedBatch CrossStoreDirtyQueue::drainBatch(int maxLibrary, int maxFolder)
{
    DrainedBatch batch;
    takeEntries(m_libraryOps, maxLibrary, batch.libraryRemove, batch.librarySync);
    takeEntries(m_folderOps, maxFolder, batch.folderRemove, batch.folderSync);
    return batch;
}

QCoro::Task<> CrossStoreDirtyQueue::awaitDirty()
{
    if (!isEmpty())
        co_return;
    // Check and registration happen without a suspension point in between,
    // so no mark can slip past the waiter.
    co_await suspendUntilResumed([this](Continuation continuation) { m_wakeContinuations.append(continuation); });
}

void CrossStoreDirtyQueue::notifyDirty()
{
    const QList<Continuation> waiters = std::exchange(m_wakeContinuations, {});
    for (const Continuation &waiter : waiters)
        waiter.resume();
}

} // namespace rc
