#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace rc::test {

// Keeps every thread of the global pool (or of the pool given) busy while it
// lives, so that work started meanwhile (a store's background read) stays
// queued: "the load has not finished yet" without any timing. A wait for
// such work runs it on the waiting thread.
class GlobalPoolBlocker
{
public:
    explicit GlobalPoolBlocker(QThreadPool &pool = *QThreadPool::globalInstance()) : m_count(pool.maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i)
            pool.start([this] {
                m_started.release();
                m_gate.acquire();
                m_finished.release();
            });
        m_started.acquire(m_count);
    }
    // Waits for the blocking tasks to end: they use the semaphores.
    ~GlobalPoolBlocker()
    {
        release();
        m_finished.acquire(m_count);
    }
    GlobalPoolBlocker(const GlobalPoolBlocker &) = delete;
    GlobalPoolBlocker &operator=(const GlobalPoolBlocker &) = delete;

    void release()
    {
        if (!m_released)
            m_gate.release(m_count);
        m_released = true;
    }

private:
    int m_count;
    bool m_released = false;
    QSemaphore m_started;
    QSemaphore m_gate;
    QSemaphore m_finished;
};

} // namespace rc::test
