#include "model/TransferActivityState.h"

#include <QThread>

namespace rc {

TransferActivityState::TransferActivityState(QObject *parent) : QObject(parent) {}

void TransferActivityState::setActiveTransferState(std::optional<ActiveTransferState> state)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "TransferActivityState", "assigned off its own thread");
    m_activeTransferState = std::move(state);
    emit activeTransferStateChanged();
}

void TransferActivityState::setFileStatusUpdates(QHash<QUuid, TransferFileStatus> updates)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "TransferActivityState", "assigned off its own thread");
    m_fileStatusUpdates = std::move(updates);
    emit fileStatusUpdatesChanged();
}

} // namespace rc
