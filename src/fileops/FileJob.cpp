#include "fileops/FileJob.h"

namespace rc {

ByteProgressPoller::ByteProgressPoller(std::shared_ptr<ByteProgressBox> box, std::function<void(qint64 bytes)> report,
                                       std::chrono::milliseconds interval)
{
    if (!report)
        return;
    report(box->bytes());
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(interval);
    QObject::connect(m_timer.get(), &QTimer::timeout, [box, report] { report(box->bytes()); });
    m_timer->start();
}

ByteProgressPoller::~ByteProgressPoller() = default;

} // namespace rc
