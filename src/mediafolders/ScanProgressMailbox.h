#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// Carries a scan's thousandth counts from its workers to the context's
// thread; a worker never waits. Workers post in the order they reach their
// counts, not always in the counts' order: a thousand is held until the one
// below it has arrived, so the progress neither goes back nor skips. The
// scan's end hands over, on the context's thread, what is still on its way
// and then the final count: a report arriving after the scan has returned
// would overwrite what its caller made of the result. The context going away
// ends the reports.
class ScanProgressMailbox : public std::enable_shared_from_this<ScanProgressMailbox>
{
public:
    static std::shared_ptr<ScanProgressMailbox> create(QPointer<QObject> context, std::function<void(qint64)> report)
    {
        return std::shared_ptr<ScanProgressMailbox>(new ScanProgressMailbox(std::move(context), std::move(report)));
    }

    // Any thread.
    void post(qint64 count);
    // Once every worker is done. On the context's thread every report is in
    // when it returns; elsewhere they follow through the context's events.
    void finish(std::optional<qint64> finalCount);

private:
    ScanProgressMailbox(QPointer<QObject> context, std::function<void(qint64)> report)
        : m_context(std::move(context)), m_report(std::move(report))
    {
    }
    void append(qint64 count);
    void dispatch(bool atEnd);
    void deliver(bool atEnd);

    const QPointer<QObject> m_context;
    const std::function<void(qint64)> m_report;
    QMutex m_mutex;
    QList<qint64> m_pending; // under m_mutex
    qint64 m_delivered = 0;  // on the context's thread only
};

} // namespace rc
