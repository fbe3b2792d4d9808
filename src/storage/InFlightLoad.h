#pragma once

#include <QFuture>

namespace rc {

// The one background read of a store's file that every caller shares, so a
// synchronous load and an asynchronous one never both read and install. A
// generation counter tells a read that began before the file was deleted (or
// the store reset) from one that still counts. Not thread-safe by itself:
// the store calls it with its own lock held.
template<typename Outcome>
class InFlightLoad
{
public:
    struct Ticket {
        QFuture<Outcome> future;
        quint64 id = 0;
        quint64 generation = 0;
    };

    // A read of the current generation is under way.
    bool isRunning() const { return m_id != 0 && m_generation == m_currentGeneration; }

    // Joins the running read, or starts one with `start()` (gives the future).
    template<typename Start>
    Ticket join(Start start)
    {
        if (!isRunning()) {
            m_future = start();
            m_id = ++m_nextId;
            m_generation = m_currentGeneration;
        }
        return {m_future, m_id, m_generation};
    }

    // The synchronous road: waits for the running read, forgets it and gives
    // its result. Call only while isRunning().
    Outcome takeRunning()
    {
        QFuture<Outcome> future = m_future;
        future.waitForFinished();
        m_id = 0;
        return future.result();
    }

    // The awaited read of `ticket` has ended; true when its result still counts.
    bool finish(const Ticket &ticket)
    {
        if (m_id == ticket.id)
            m_id = 0;
        return ticket.generation == m_currentGeneration;
    }

    // The file was deleted or the store reset: what is being read is gone.
    void invalidate()
    {
        ++m_currentGeneration;
        m_id = 0;
    }

    void waitIfRunning()
    {
        if (m_id != 0)
            m_future.waitForFinished();
    }

private:
    QFuture<Outcome> m_future;
    quint64 m_id = 0; // 0: none
    quint64 m_generation = 0;
    quint64 m_nextId = 0;
    quint64 m_currentGeneration = 0;
};

} // namespace rc
