#pragma once

#include <QMutex>

#include <memory>

namespace rc {

// The byte count of one running copy, written by the copying thread after
// each chunk and read by the caller's progress poller on the main thread.
// One box per file, shared by reference; nothing else is done under its lock.
class ByteProgressBox
{
public:
    ByteProgressBox() = default;
    Q_DISABLE_COPY_MOVE(ByteProgressBox)

    static std::shared_ptr<ByteProgressBox> make() { return std::make_shared<ByteProgressBox>(); }

    qint64 bytes() const
    {
        QMutexLocker locker(&m_lock);
        return m_bytes;
    }
    void setBytes(qint64 bytes)
    {
        QMutexLocker locker(&m_lock);
        m_bytes = bytes;
    }

private:
    mutable QMutex m_lock;
    qint64 m_bytes = 0;
};

} // namespace rc
