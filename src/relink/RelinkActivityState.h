#pragma once

#include "core/Clock.h"
#include "core/ProgressCallback.h"
#include "core/ThrottledProgress.h"

#include <QObject>

#include <chrono>

namespace rc {

// Turns the per-item progress of the manage-media window's two long runs
// (the fix-broken relink and the link-status execution) into at most about
// ten reports a second: begin and flush report at once, and the items that
// finish inside 100 ms of the last report are told in one report 100 ms
// after the first of them (a ThrottledProgress per run).
//
// Main thread only; a released state reports nothing.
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
    bool hasRelinkThrottleTask() const { return m_relink.progress.isPending(); }
    qint64 pendingLinkStatusCompleted() const { return m_linkStatus.completed; }
    qint64 linkStatusTotal() const { return m_linkStatus.total; }
    bool hasLinkStatusThrottleTask() const { return m_linkStatus.progress.isPending(); }

private:
    struct Run {
        explicit Run(Clock &clock);
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
        ProgressCallback callback;
        qint64 completed = 0;
        qint64 total = 0;
        ThrottledProgress progress; // hands its reports to `callback`
    };

    static void begin(Run &run, qint64 total);
    static void itemCompleted(Run &run);
    static void flush(Run &run);

    Run m_relink;
    Run m_linkStatus;
};

} // namespace rc
