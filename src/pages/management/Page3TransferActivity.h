#pragma once

#include "core/ThroughputEstimator.h"
#include "model/ActiveTransfer.h"
#include "model/TransferActivityState.h"
#include "model/TransferResultData.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

namespace rc {

class Clock;

// The one page 3 run at a time, whatever its kind (library transfer,
// external move, embed): which one runs, the progress all three share with
// its pace, the error a refused step leaves, and the result sheet at the end.
// GUI thread.
class Page3TransferActivity : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        // Whether the application is the active one, and the completion
        // notice posted when it is not; either may be empty (active, none).
        std::function<bool()> isApplicationActive;
        std::function<void(const TransferResultData &)> postCompletionNotice;
    };

    static constexpr std::chrono::milliseconds kProgressInterval{100};
    static constexpr double kProgressStep = 0.01;

    explicit Page3TransferActivity(Services services, QObject *parent = nullptr);

    const ActiveTransfer &activeTransfer() const { return m_activeTransfer; }
    const std::optional<QString> &transferError() const { return m_transferError; }
    const std::optional<TransferResultData> &transferResult() const { return m_transferResult; }
    void setActiveTransfer(ActiveTransfer transfer);
    void setTransferError(std::optional<QString> text);
    void setTransferResult(std::optional<TransferResultData> result);
    TransferActivityState &activityState() { return m_activityState; }

    // A run opens the activity with its destination and total, reports its
    // bytes (an update within 100 ms and 1 % of the last is dropped, the
    // last one never), and closes it; its result is shown, and noticed when
    // the application is in the background.
    void beginTransferActivity(const QUuid &destinationId, const QString &folderName, qint64 totalBytes);
    void reportTransferProgress(qint64 completedBytes, qint64 totalBytes, const QString &currentFileName);
    void resetTransferActivity();
    void presentTransferResult(const TransferResultData &result);

signals:
    void activeTransferChanged();
    void transferErrorChanged();
    void transferResultChanged();

private:
    Services m_services;
    ActiveTransfer m_activeTransfer;
    std::optional<QString> m_transferError;
    std::optional<TransferResultData> m_transferResult;
    TransferActivityState m_activityState;
    // The activity's throughput, its ETA anchor and its last emission.
    struct ProgressPacing {
        std::optional<PaceEMAThroughputEstimator> estimator;
        std::optional<QDateTime> etaAnchorAt;
        std::optional<qint64> lastEmissionMs; // monotonic
        double lastEmittedProgress = 0;
    };
    ProgressPacing m_pacing;
};

} // namespace rc
