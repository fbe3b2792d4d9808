#pragma once

#include "core/Debouncer.h"

#include <QList>

namespace rc {

// Collects values for a window that starts with the first one, then hands
// them over as one batch ("collect for 0.3 s").
template<typename T>
class Collector
{
public:
    Collector(std::chrono::milliseconds window, std::function<void(QList<T>)> deliver,
              Clock &clock = Clock::system())
        : m_deliver(std::move(deliver)), m_timer(window, [this] { emitBatch(); }, clock)
    {
    }

    void add(T value)
    {
        const bool first = m_items.isEmpty();
        m_items.append(std::move(value));
        if (first)
            m_timer.schedule();
    }

    void flush() { m_timer.flush(); }
    qsizetype pendingCount() const { return m_items.size(); }

private:
    void emitBatch()
    {
        QList<T> batch;
        batch.swap(m_items);
        if (!batch.isEmpty())
            m_deliver(std::move(batch));
    }

    QList<T> m_items;
    std::function<void(QList<T>)> m_deliver;
    Debouncer m_timer;
};

} // namespace rc
