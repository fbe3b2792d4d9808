#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/ProgressCallback.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace rc {

// Turns the per-item progress of the manage-media window's two long runs
// (the fix-broken relink and the link-status execution) into at most about
// ten reports a second: a finished item starts a 100 ms report task unless
// one is pending, and begin and flush report at once. A report task that a
// begin or flush cancelled still reports once more when it resumes, with the
// counts of that moment.
//
// Main thread only; report tasks hold the state weakly, so a released state
// reports nothing.
class RelinkActivityState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReportDelay{100};

    explicit RelinkActivityState(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~RelinkActivityState() override;
    Q_DISABLE_COPY(RelinkActivityState)

    void setOnRelinkProgressUpdate(ProgressCallback callback) { m_relink.callback = std::move(callback); }
    void setOnLinkStatusProgressUpdate(ProgressCallback callback) { m_linkStatus.callback = std::move(callback); }

    void beginRelinkProgress(qint64 total) { begin(m_relink, total); }
    void relinkItemCompleted() { itemCompleted(m_relink); }
    void flushRelinkProgress() { flush(m_relink); }

    void beginLinkStatusProgress(qint64 total) { begin(m_linkStatus, total); }
    void linkStatusItemCompleted() { itemCompleted(m_linkStatus); }
    void flushLinkStatusProgress() { flush(m_linkStatus); }

    qint64 pendingRelinkCompleted() const { return m_relink.completed; }
    qint64 relinkTotal() const { return m_relink.total; }
    bool hasRelinkThrottleTask() const { return m_relink.task.has_value(); }
    qint64 pendingLinkStatusCompleted() const { return m_linkStatus.completed; }
    qint64 linkStatusTotal() const { return m_linkStatus.total; }
    bool hasLinkStatusThrottleTask() const { return m_linkStatus.task.has_value(); }

private:
    struct Run {
        ProgressCallback callback;
        qint64 completed = 0;
        qint64 total = 0;
        std::optional<CancellationToken> task; // the pending report task
        quint64 taskSerial = 0;
    };
    enum class Which { relink, linkStatus };

    void begin(Run &run, qint64 total);
    void itemCompleted(Run &run);
    void flush(Run &run);
    void cancelTask(Run &run);
    static void report(const Run &run);
    Run &runOf(Which which) { return which == Which::relink ? m_relink : m_linkStatus; }
    Which whichOf(const Run &run) const { return &run == &m_relink ? Which::relink : Which::linkStatus; }
    static QCoro::Task<> reportLater(QPointer<RelinkActivityState> self, Clock &clock, Which which,
                                     CancellationToken token, quint64 serial);

    Clock &m_clock;
    Run m_relink;
    Run m_linkStatus;
};

} // namespace rc
