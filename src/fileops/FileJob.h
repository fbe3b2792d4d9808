#pragma once

// What every long file operation of this layer shares: it is a job that
// takes one FileJobControl from its owner (the cancel, read between chunks
// and between files, and where its progress goes, as amounts of a unit,
// paced by a ThrottledProgress), and ends with one FileJobResult: every
// item's outcome and the job's own ending.

#include "core/CancellationToken.h"
#include "core/ProgressCallback.h"
#include "core/ThrottledProgress.h"
#include "fileops/FileJobControl.h"
#include "fileops/ByteProgressBox.h"
#include "fileops/FileJobResult.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace rc {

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
