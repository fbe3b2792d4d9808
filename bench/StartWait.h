#pragma once

// What a benchmark's child that watches a start (the restore, then the cross
// index brought in step by the idle worker) makes of what it sees, each time
// it looks: wait on, or end, and why. Every wait ends: a start that never
// reaches ready ends at its limit, and a queued sync that failed ends the
// wait for the index at once, said as what it is (the worker syncs that path
// no more in this session, so the index would never come in step).

#include <QString>
#include <QStringList>

namespace rc::bench {

enum class StartVerdict {
    waiting,     // look again
    inStep,      // ready, and every queued sync carried out
    notReady,    // no ready (nor failure) within the limit
    syncFailed,  // ready, every queued sync carried out, some failed
    notInStep,   // ready, and the queued syncs not carried out within the limit
};

struct StartLimits {
    double readyMs = 120000;  // from the start
    double inStepMs = 120000; // from the start
};

// `readyMs`: when ready (or the start's failure) came, below 0 when not yet;
// `workerRunning`, `awaitsQueuedSyncs`, `failedSyncs`: the idle worker's and
// the cross store's state now.
inline StartVerdict judgeStart(const StartLimits &limits, double nowMs, double readyMs, bool workerRunning,
                               bool awaitsQueuedSyncs, const QStringList &failedSyncs)
{
    if (readyMs < 0)
        return nowMs > limits.readyMs ? StartVerdict::notReady : StartVerdict::waiting;
    if (workerRunning && !awaitsQueuedSyncs)
        return failedSyncs.isEmpty() ? StartVerdict::inStep : StartVerdict::syncFailed;
    return nowMs > limits.inStepMs ? StartVerdict::notInStep : StartVerdict::waiting;
}

// The line a child prints when it ends without its figures; empty for those
// that have them.
inline QString startVerdictText(StartVerdict verdict, const QStringList &failedSyncs)
{
    switch (verdict) {
    case StartVerdict::notReady:
        return QStringLiteral("the start did not reach ready within its limit");
    case StartVerdict::syncFailed:
        return QStringLiteral("a queued sync of the cross index failed: ") + failedSyncs.join(QStringLiteral(", "));
    case StartVerdict::notInStep:
        return QStringLiteral("the cross index did not come in step within its limit");
    case StartVerdict::waiting:
    case StartVerdict::inStep:
        break;
    }
    return {};
}

// The child's exit code for a verdict (0 in step; 2 is the start's own failure).
inline int startVerdictCode(StartVerdict verdict)
{
    switch (verdict) {
    case StartVerdict::inStep:
    case StartVerdict::waiting:
        return 0;
    case StartVerdict::notInStep:
        return 3;
    case StartVerdict::notReady:
        return 4;
    case StartVerdict::syncFailed:
        return 5;
    }
    return 1;
}

} // namespace rc::bench
