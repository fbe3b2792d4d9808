#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class StartupBootstrapManager;

// How one restore run reports into the manager: every report carries the
// run's id, and the manager applies only the reports of its current run, so
// a run that timed out or was cancelled cannot move a retried one (a late
// "partially ready" would otherwise release the new run's UI early).
//
// Main thread. A reporter whose manager is gone reports nothing.
class RestoreReporter
{
public:
    RestoreReporter() = default;
    RestoreReporter(QPointer<StartupBootstrapManager> manager, quint64 runId);

    quint64 runId() const { return m_runId; }

    // progress, then message, then the detail line; the phase never moves.
    void report(double progress, const QString &message, const std::optional<QString> &detail) const;
    // The same, and a run still loading becomes partially ready.
    void reportPartiallyReady(double progress, const QString &message, const std::optional<QString> &detail) const;

private:
    QPointer<StartupBootstrapManager> m_manager;
    quint64 m_runId = 0;
};

// One report as a finished task, for the restore steps that take a
// reporting coroutine. Their texts are catalog keys (the registry's light
// restore names its steps by them): the screen gets the texts they stand for.
QCoro::Task<> reportAsTask(RestoreReporter reporter, double progress, QString message,
                           std::optional<QString> detail);

} // namespace rc
