#include "model/ActiveTransferState.h"

namespace rc {

ActiveTransferState ActiveTransferState::started(const QUuid &destinationId, const QString &folderName,
                                                 qint64 totalBytes, const QDateTime &now)
{
    ActiveTransferState state;
    state.destinationId = destinationId;
    state.folderName = folderName;
    state.totalBytes = totalBytes;
    state.startedAt = now;
    return state;
}

double ActiveTransferState::progressFraction(qint64 completedBytes, qint64 totalBytes)
{
    if (totalBytes < 1)
        return 0;
    return double(completedBytes) / double(totalBytes);
}

ActiveTransferState ActiveTransferState::reported(qint64 completed, qint64 total, const QString &currentFile,
                                                  double rate, std::optional<double> eta,
                                                  std::optional<QDateTime> anchor) const
{
    ActiveTransferState next = *this;
    next.completedBytes = completed;
    next.totalBytes = total;
    next.currentFileName = currentFile;
    next.progress = progressFraction(completed, total);
    next.bytesPerSecond = rate;
    next.etaSeconds = eta;
    next.etaAnchorAt = anchor;
    return next;
}

} // namespace rc
