#include "core/ParallelMap.h"

#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace rc {

namespace {

// What the caller and its helpers share. Helpers hold it after the caller has
// returned (a helper may start long after the loop ended), so `body` may only
// be used by those that joined before the loop was closed.
struct Loop {
    qsizetype count = 0;
    const std::function<void(qsizetype)> *body = nullptr;
    std::atomic<qsizetype> next{0};

    QMutex mutex;
    QWaitCondition finished;
    int working = 0;
    bool closed = false;
    std::exception_ptr error;

    void work()
    {
        for (qsizetype i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                (*body)(i);
            } catch (...) {
                QMutexLocker lock(&mutex);
                if (!error)
                    error = std::current_exception();
                next.store(count);
                return;
            }
        }
    }

    bool join()
    {
        QMutexLocker lock(&mutex);
        if (closed)
            return false;
        ++working;
        return true;
    }

    void leave()
    {
        QMutexLocker lock(&mutex);
        if (--working == 0)
            finished.wakeAll();
    }
};

} // namespace

void parallelFor(qsizetype count, const std::function<void(qsizetype)> &body, QThreadPool *pool)
{
    if (count <= 0)
        return;
    if (count == 1) {
        body(0);
        return;
    }
    if (!pool)
        pool = QThreadPool::globalInstance();

    auto loop = std::make_shared<Loop>();
    loop->count = count;
    loop->body = &body;
    const qsizetype helpers = std::min<qsizetype>(count - 1, std::max(pool->maxThreadCount(), 1) - 1);
    for (qsizetype h = 0; h < helpers; ++h) {
        pool->start([loop] {
            if (!loop->join())
                return;
            loop->work();
            loop->leave();
        });
    }

    loop->work();

    QMutexLocker lock(&loop->mutex);
    loop->closed = true;
    while (loop->working > 0)
        loop->finished.wait(&loop->mutex);
    if (loop->error)
        std::rethrow_exception(loop->error);
}

} // namespace rc
