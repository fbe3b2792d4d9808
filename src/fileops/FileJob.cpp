#include "fileops/FileJob.h"

namespace rc {

QCoro::Task<> pollByteProgress(Clock &clock, CancellationToken token, std::shared_ptr<ByteProgressBox> box,
                               std::function<void(qint64 bytes)> report, std::chrono::milliseconds interval)
{
    while (!token.isCancelled()) {
        if (report)
            report(box->bytes());
        if (!co_await clock.sleep(interval, token))
            co_return;
    }
}

} // namespace rc
