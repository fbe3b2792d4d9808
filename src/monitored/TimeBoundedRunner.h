#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Continuation.h"

#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <optional>

namespace rc {

// Runs blocking file-system work (a stat, a directory listing, a bookmark
// resolution) on threads of its own and waits for it at most `bound`, timed
// by the given clock. A dead network mount can hold a stat for minutes: the
// caller then goes on with no answer, and the answer that comes later is
// dropped. Its own threads, so that a stuck check never starves the
// process-wide pool. At most `maxThreads` run at once and work queued behind
// them runs out of time with them, so there are many: a thread stuck in the
// kernel costs little, while a healthy folder that waits behind a dead mount's
// checks would be taken for unreachable.
//
// Awaited on a thread with an event loop; the awaiting coroutine continues
// there.
class TimeBoundedRunner
{
public:
    explicit TimeBoundedRunner(Clock &clock, int maxThreads = 16);
    // Waits a moment for work that is about to end; a thread still stuck
    // after that is left behind, so that quitting never hangs on a dead mount.
    ~TimeBoundedRunner();
    TimeBoundedRunner(const TimeBoundedRunner &) = delete;
    TimeBoundedRunner &operator=(const TimeBoundedRunner &) = delete;

    // The work's result, or nothing when it did not end within `bound`.
    template<typename T>
    QCoro::Task<std::optional<T>> run(std::function<T()> work, std::chrono::milliseconds bound)
    {
        QList<std::function<T()>> works{std::move(work)};
        const QList<std::optional<T>> results = co_await runAll<T>(std::move(works), bound);
        co_return results.first();
    }

    // Every work at once, all within one `bound`: the results in the order of
    // `works`, nothing for those that had not ended by then.
    template<typename T>
    QCoro::Task<QList<std::optional<T>>> runAll(QList<std::function<T()>> works, std::chrono::milliseconds bound)
    {
        QList<QFuture<T>> futures;
        futures.reserve(works.size());
        for (std::function<T()> &work : works)
            futures.append(QtConcurrent::run(m_pool, std::move(work)));
        if (!futures.isEmpty()) {
            CancellationToken timer;
            // The callback captures by reference only (a value capture of a
            // shared pointer in this expression was destroyed twice).
            co_await suspendUntilResumed([&](Continuation continuation) {
                auto left = std::make_shared<std::atomic<qsizetype>>(futures.size());
                for (QFuture<T> &future : futures)
                    future.then(QtFuture::Launch::Sync, [continuation, left](const T &) {
                        if (left->fetch_sub(1) == 1)
                            continuation.resume();
                    });
                resumeAfter(m_clock, bound, timer, continuation);
            });
            timer.cancel();
        }
        QList<std::optional<T>> results;
        results.reserve(futures.size());
        for (const QFuture<T> &future : std::as_const(futures))
            results.append(future.isFinished() ? std::optional<T>(future.result()) : std::nullopt);
        co_return results;
    }

    // Waits until no work runs (tests).
    void waitForIdle() { m_pool->waitForDone(); }

private:
    static QCoro::Task<> resumeAfter(Clock &clock, std::chrono::milliseconds bound, CancellationToken timer,
                                     Continuation continuation);

    Clock &m_clock;
    QThreadPool *m_pool; // owned, unless a stuck thread keeps it at destruction
};

} // namespace rc
