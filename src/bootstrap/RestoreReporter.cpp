#include "bootstrap/RestoreReporter.h"

#include "bootstrap/StartupBootstrapManager.h"
#include "core/Localizable.h"

namespace rc {

RestoreReporter::RestoreReporter(QPointer<StartupBootstrapManager> manager, quint64 runId)
    : m_manager(std::move(manager)), m_runId(runId)
{
}

void RestoreReporter::report(double progress, const QString &message, const std::optional<QString> &detail) const
{
    if (m_manager)
        m_manager->applyProgress(m_runId, progress, message, detail, false);
}

void RestoreReporter::reportPartiallyReady(double progress, const QString &message,
                                           const std::optional<QString> &detail) const
{
    if (m_manager)
        m_manager->applyProgress(m_runId, progress, message, detail, true);
}

QCoro::Task<> reportAsTask(RestoreReporter reporter, double progress, QString message,
                           std::optional<QString> detail)
{
    if (detail)
        detail = localized(*detail);
    reporter.report(progress, localized(message), detail);
    co_return;
}

} // namespace rc
