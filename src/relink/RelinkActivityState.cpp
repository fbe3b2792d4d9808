#include "relink/RelinkActivityState.h"

namespace rc {

RelinkActivityState::RelinkActivityState(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

RelinkActivityState::~RelinkActivityState()
{
    // The sleeping tasks wake and find the state gone.
    cancelTask(m_relink);
    cancelTask(m_linkStatus);
}

void RelinkActivityState::begin(Run &run, qint64 total)
{
    run.completed = 0;
    run.total = total;
    cancelTask(run);
    report(run);
}

void RelinkActivityState::itemCompleted(Run &run)
{
    ++run.completed;
    if (run.task)
        return;
    CancellationToken token;
    run.task = token;
    const quint64 serial = ++run.taskSerial;
    reportLater(QPointer<RelinkActivityState>(this), m_clock, whichOf(run), token, serial); // detached
}

void RelinkActivityState::flush(Run &run)
{
    cancelTask(run);
    report(run);
}

void RelinkActivityState::cancelTask(Run &run)
{
    if (!run.task)
        return;
    CancellationToken token = *run.task;
    run.task.reset();
    token.cancel();
}

void RelinkActivityState::report(const Run &run)
{
    if (run.callback)
        run.callback(run.completed, run.total, QString());
}

QCoro::Task<> RelinkActivityState::reportLater(QPointer<RelinkActivityState> self, Clock &clock, Which which,
                                               CancellationToken token, quint64 serial)
{
    co_await clock.sleep(kReportDelay, token);
    // Cut short or not, the task reports the counts of this moment once.
    if (!self)
        co_return;
    Run &run = self->runOf(which);
    report(run);
    // A newer task may hold the field by now: only this task's own entry is
    // cleared, so the newer one keeps throttling.
    if (run.task && run.taskSerial == serial)
        run.task.reset();
}

} // namespace rc
