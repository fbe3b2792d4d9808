#pragma once

#include "model/ConflictItem.h"
#include "pages/management/Page3Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace rc {

// The conflict sheet that both kinds of run show before they start when
// files of the same name are already in the folder: its rows with the
// user's choices, the count of files that do not conflict, and the run
// waiting for the answer. GUI thread.
class Page3ConflictSheet : public QObject
{
    Q_OBJECT
public:
    using PendingConflictTransfer = Page3PendingConflictTransfer;

    explicit Page3ConflictSheet(QObject *parent = nullptr);

    const QList<ConflictRow> &conflictRows() const { return m_conflictRows; }
    qint64 conflictNonConflictCount() const { return m_conflictNonConflictCount; }
    bool showConflictSheet() const { return m_showConflictSheet; }
    const std::optional<PendingConflictTransfer> &pendingConflictTransfer() const { return m_pendingConflictTransfer; }

    // The rows have no equality: every assignment notifies.
    void setConflictRows(QList<ConflictRow> rows);
    void setConflictNonConflictCount(qint64 count);
    void setShowConflictSheet(bool show);
    void setPendingConflictTransfer(std::optional<PendingConflictTransfer> pending);
    // The sheet's choices: one row, or every row in one update. An index
    // outside the rows changes nothing.
    void setResolution(qsizetype index, ConflictResolution resolution);
    void setAllResolutions(ConflictResolution resolution);

    // The confirm button: the sheet closes and the waiting run is handed
    // the choices (resolutionConfirmed). Nothing without a waiting run.
    void confirmConflictResolution();
    // The cancel button: the sheet closes and the run is dropped.
    void cancelConflictResolution();

signals:
    void conflictRowsChanged();
    void conflictNonConflictCountChanged();
    void showConflictSheetChanged();
    // `skipped`: the rows the user chose to skip.
    void resolutionConfirmed(const Page3PendingConflictTransfer &pending,
                             const QHash<QUuid, ConflictResolution> &resolutions, qint64 skipped);

private:
    QList<ConflictRow> m_conflictRows;
    qint64 m_conflictNonConflictCount = 0;
    bool m_showConflictSheet = false;
    std::optional<PendingConflictTransfer> m_pendingConflictTransfer;
};

} // namespace rc
