#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Continuation.h"

#include <QList>
#include <QMutex>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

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
    //
    // What a work hands back goes into a block that the work and the waiting
    // coroutine own together: a work that ends after its time ran out, once
    // the coroutine, its caller and this runner may all be gone, touches
    // nothing else (no future of the runner's pool, no continuation kept in
    // one).
    template<typename T>
    QCoro::Task<QList<std::optional<T>>> runAll(QList<std::function<T()>> works, std::chrono::milliseconds bound)
    {
        const auto answers = std::make_shared<Answers<T>>(works.size());
        if (!works.isEmpty()) {
            CancellationToken timer;
            // The callback captures by reference only (a value capture of a
            // shared pointer in this expression was destroyed twice).
            co_await suspendUntilResumed([&](Continuation continuation) {
                answers->waiting = continuation;
                for (qsizetype i = 0; i < works.size(); ++i)
                    m_pool->start([answers, i, work = std::move(works[i])] { answers->answer(i, work()); });
                resumeAfter(m_clock, bound, timer, continuation);
            });
            timer.cancel();
        }
        co_return answers->results();
    }

    // Waits until no work runs (tests).
    void waitForIdle() { m_pool->waitForDone(); }

private:
    template<typename T>
    struct Answers {
        explicit Answers(qsizetype count) : left(count) { given.resize(count); }
        // On the work's thread: the last answer resumes the waiting coroutine
        // (a resume after its time ran out does nothing).
        void answer(qsizetype index, T result)
        {
            Continuation last;
            {
                QMutexLocker lock(&mutex);
                given[index] = std::move(result);
                if (--left == 0)
                    last = waiting;
            }
            last.resume();
        }
        QList<std::optional<T>> results()
        {
            QMutexLocker lock(&mutex);
            return given;
        }

        QMutex mutex;
        QList<std::optional<T>> given;
        qsizetype left;
        Continuation waiting; // set before the first work starts
    };

    static QCoro::Task<> resumeAfter(Clock &clock, std::chrono::milliseconds bound, CancellationToken timer,
                                     Continuation continuation);

    Clock &m_clock;
    QThreadPool *m_pool; // owned, unless a stuck thread keeps it at destruction
};

} // namespace rc
