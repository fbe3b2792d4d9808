#pragma once

#include "model/ActiveTransferState.h"
#include "model/TransferFileStatus.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <optional>

namespace rc {

// Publishes the live state of a page 3 run to the page 3 views. Lives on the
// main thread for the page model's whole life; the model assigns the fields
// and every assignment notifies, even when the value did not change.
class TransferActivityState : public QObject
{
    Q_OBJECT

public:
    explicit TransferActivityState(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TransferActivityState)

    // Absent at start and whenever no run is going on.
    const std::optional<ActiveTransferState> &activeTransferState() const { return m_activeTransferState; }
    void setActiveTransferState(std::optional<ActiveTransferState> state);

    // The latest status of each file of the run, by the file's id.
    const QHash<QUuid, TransferFileStatus> &fileStatusUpdates() const { return m_fileStatusUpdates; }
    void setFileStatusUpdates(QHash<QUuid, TransferFileStatus> updates);

signals:
    void activeTransferStateChanged();
    void fileStatusUpdatesChanged();

private:
    std::optional<ActiveTransferState> m_activeTransferState;
    QHash<QUuid, TransferFileStatus> m_fileStatusUpdates;
};

} // namespace rc
