#include "pages/management/Page3TransferActivity.h"

#include "core/Clock.h"
#include "core/PublishedField.h"

#include <cmath>

namespace rc {

Page3TransferActivity::Page3TransferActivity(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

void Page3TransferActivity::setActiveTransfer(ActiveTransfer transfer)
{
    publishIfChanged(this, m_activeTransfer, transfer, &Page3TransferActivity::activeTransferChanged);
}

void Page3TransferActivity::setTransferError(std::optional<QString> text)
{
    publishIfChanged(this, m_transferError, std::move(text), &Page3TransferActivity::transferErrorChanged);
}

// The result has no equality: every assignment notifies.
void Page3TransferActivity::setTransferResult(std::optional<TransferResultData> result)
{
    publish(this, m_transferResult, std::move(result), &Page3TransferActivity::transferResultChanged);
}

void Page3TransferActivity::beginTransferActivity(const QUuid &destinationId, const QString &folderName,
                                                  qint64 totalBytes)
{
    const QDateTime now = m_services.clock.now();
    m_activityState.setActiveTransferState(ActiveTransferState::started(destinationId, folderName, totalBytes, now));
    m_pacing = ProgressPacing{};
    m_pacing.estimator.emplace(now);
}

void Page3TransferActivity::reportTransferProgress(qint64 completedBytes, qint64 totalBytes,
                                                   const QString &currentFileName)
{
    const std::optional<ActiveTransferState> &current = m_activityState.activeTransferState();
    if (!current)
        return;
    const double progress = ActiveTransferState::progressFraction(completedBytes, totalBytes);
    const qint64 nowMs = m_services.clock.monotonicMs();
    const bool finished = totalBytes > 0 && completedBytes >= totalBytes;
    if (!finished && m_pacing.lastEmissionMs && nowMs - *m_pacing.lastEmissionMs < kProgressInterval.count()
        && std::abs(progress - m_pacing.lastEmittedProgress) < kProgressStep)
        return;
    const QDateTime now = m_services.clock.now();
    if (!m_pacing.estimator)
        m_pacing.estimator.emplace(current->startedAt);
    m_pacing.estimator->record(completedBytes, now);
    const double rate = m_pacing.estimator->estimatedBytesPerSecond();
    const std::optional<double> eta = m_pacing.estimator->remainingSeconds(totalBytes - completedBytes, now);
    if (eta)
        m_pacing.etaAnchorAt = now;
    m_activityState.setActiveTransferState(current->reported(
        completedBytes, totalBytes, currentFileName, rate, eta, eta ? m_pacing.etaAnchorAt : std::nullopt));
    m_pacing.lastEmissionMs = nowMs;
    m_pacing.lastEmittedProgress = progress;
}

void Page3TransferActivity::resetTransferActivity()
{
    m_activityState.setActiveTransferState(std::nullopt);
    m_activityState.setFileStatusUpdates({});
    m_pacing = ProgressPacing{};
}

void Page3TransferActivity::presentTransferResult(const TransferResultData &result)
{
    setTransferResult(result);
    const bool active = !m_services.isApplicationActive || m_services.isApplicationActive();
    if (!active && m_services.postCompletionNotice)
        m_services.postCompletionNotice(result);
}

} // namespace rc
