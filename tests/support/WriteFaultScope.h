#pragma once

#include "platform/AtomicFile.h"

#include <QMetaType>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace rc::test {

enum class Fault { diskFull, fileSizeLimit };

// Makes every store file written meanwhile stop after `room` bytes.
class FaultScope
{
public:
    FaultScope(Fault fault, qint64 room) : m_fault(fault)
    {
        if (fault == Fault::diskFull) {
            platform::FileWriteCalls calls;
            calls.write = [this, room](int fd, const void *data, size_t size) -> ssize_t {
                const qint64 left = room - m_taken.load();
                if (left <= 0) {
                    errno = ENOSPC;
                    return -1;
                }
                const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(qint64(size), left)));
                if (written > 0)
                    m_taken += written;
                return written;
            };
            platform::setFileWriteCallsForTesting(std::move(calls));
        } else {
            // The real limit, as a shell's "ulimit -f" sets it: with SIGXFSZ
            // ignored, a write past it fails with EFBIG.
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit limit = m_oldLimit;
            limit.rlim_cur = rlim_t(room);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~FaultScope()
    {
        if (m_fault == Fault::diskFull) {
            platform::setFileWriteCallsForTesting({});
        } else {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
        }
    }
    FaultScope(const FaultScope &) = delete;
    FaultScope &operator=(const FaultScope &) = delete;

    QString reason() const { return qt_error_string(m_fault == Fault::diskFull ? ENOSPC : EFBIG); }

private:
    Fault m_fault;
    std::atomic<qint64> m_taken{0};
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace rc::test

Q_DECLARE_METATYPE(rc::test::Fault)
