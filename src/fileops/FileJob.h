#pragma once

// What every long file operation of this layer shares: it is a job that
// reports progress as amounts (ProgressCallback), is cancelled by a
// CancellationToken only (read between chunks and between files), and ends
// with one FileJobResult: every item's outcome and the job's own ending.

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/ProgressCallback.h"
#include "fileops/ByteProgressBox.h"
#include "fileops/FileJobResult.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

// Publishes a job's progress at most once per `interval` (on the given
// clock): a report that comes sooner after the last published one is held
// back, and flush() (at the job's end) publishes the latest held-back one, so
// the caller always sees the final figures. Main thread.
class ProgressRateLimiter
{
public:
    explicit ProgressRateLimiter(ProgressCallback target, Clock &clock = Clock::system(),
                                 std::chrono::milliseconds interval = std::chrono::milliseconds(100));

    void report(qint64 completed, qint64 total, const QString &fileName);
    void flush();
    bool isActive() const { return bool(m_target); }

private:
    ProgressCallback m_target;
    Clock &m_clock;
    qint64 m_intervalMs;
    std::optional<qint64> m_lastMs;
    struct Held {
        qint64 completed, total;
        QString fileName;
    };
    std::optional<Held> m_held;
};

// The byte progress of one file, while it lives: reports `report(box
// bytes)` at once, then every `interval` on the creating thread's event loop,
// and never after it is gone. (Polling the box keeps the copy from calling
// into the main thread per chunk, however fast it runs.)
class ByteProgressPoller
{
public:
    ByteProgressPoller(std::shared_ptr<ByteProgressBox> box, std::function<void(qint64 bytes)> report,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(250));
    ~ByteProgressPoller();
    ByteProgressPoller(const ByteProgressPoller &) = delete;
    ByteProgressPoller &operator=(const ByteProgressPoller &) = delete;

private:
    std::unique_ptr<QTimer> m_timer;
};

} // namespace rc
