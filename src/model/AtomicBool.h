#pragma once

#include <QMutex>

#include <memory>

namespace rc {

// The flag through which a page 3 run is cancelled: the main thread writes
// it, the run's background work reads it between files. Shared by reference
// (hold it as std::shared_ptr). Each access holds the lock for that access
// only; there is deliberately no compare-and-set.
class AtomicBool
{
public:
    AtomicBool() = default;
    Q_DISABLE_COPY_MOVE(AtomicBool)

    static std::shared_ptr<AtomicBool> make() { return std::make_shared<AtomicBool>(); }

    bool value() const
    {
        QMutexLocker locker(&m_lock);
        return m_value;
    }
    void setValue(bool value)
    {
        QMutexLocker locker(&m_lock);
        m_value = value;
    }

private:
    mutable QMutex m_lock;
    bool m_value = false;
};

} // namespace rc
