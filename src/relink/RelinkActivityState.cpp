#include "relink/RelinkActivityState.h"

namespace rc {

RelinkActivityState::Run::Run(Clock &clock)
    : progress(
          [this](qint64 completed, qint64 total, const QString &) {
              if (callback)
                  callback(completed, total, QString());
          },
          clock, kReportDelay, Throttler::Trailing::afterRequest)
{
}

RelinkActivityState::RelinkActivityState(Clock &clock, QObject *parent)
    : QObject(parent), m_relink(clock), m_linkStatus(clock)
{
}

RelinkActivityState::~RelinkActivityState() = default;

void RelinkActivityState::begin(Run &run, qint64 total)
{
    run.completed = 0;
    run.total = total;
    run.progress.reportNow(0, total);
}

void RelinkActivityState::itemCompleted(Run &run)
{
    ++run.completed;
    run.progress.report(run.completed, run.total);
}

void RelinkActivityState::flush(Run &run)
{
    run.progress.reportNow(run.completed, run.total);
}

} // namespace rc
