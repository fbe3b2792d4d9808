#include "pages/management/Page3ConflictSheet.h"

#include "core/PublishedField.h"

namespace rc {

Page3ConflictSheet::Page3ConflictSheet(QObject *parent) : QObject(parent) {}

void Page3ConflictSheet::setConflictRows(QList<ConflictRow> rows)
{
    publish(this, m_conflictRows, std::move(rows), &Page3ConflictSheet::conflictRowsChanged);
}

void Page3ConflictSheet::setConflictNonConflictCount(qint64 count)
{
    publishIfChanged(this, m_conflictNonConflictCount, count, &Page3ConflictSheet::conflictNonConflictCountChanged);
}

void Page3ConflictSheet::setShowConflictSheet(bool show)
{
    publishIfChanged(this, m_showConflictSheet, show, &Page3ConflictSheet::showConflictSheetChanged);
}

void Page3ConflictSheet::setPendingConflictTransfer(std::optional<PendingConflictTransfer> pending)
{
    m_pendingConflictTransfer = pending;
}

void Page3ConflictSheet::setResolution(qsizetype index, ConflictResolution resolution)
{
    if (index < 0 || index >= m_conflictRows.size() || m_conflictRows[index].resolution == resolution)
        return;
    m_conflictRows[index].resolution = resolution;
    emit conflictRowsChanged();
}

void Page3ConflictSheet::setAllResolutions(ConflictResolution resolution)
{
    bool changed = false;
    for (ConflictRow &row : m_conflictRows) {
        changed = changed || row.resolution != resolution;
        row.resolution = resolution;
    }
    if (changed)
        emit conflictRowsChanged();
}

void Page3ConflictSheet::confirmConflictResolution()
{
    if (!m_pendingConflictTransfer)
        return;
    const PendingConflictTransfer pending = *m_pendingConflictTransfer;
    QHash<QUuid, ConflictResolution> resolutions;
    qint64 skipped = 0;
    for (const ConflictRow &row : std::as_const(m_conflictRows)) {
        resolutions.insert(row.id, row.resolution);
        if (row.resolution == ConflictResolution::skip)
            ++skipped;
    }
    // The sheet closes whatever the check finds: a second confirmation
    // while it runs finds nothing pending.
    cancelConflictResolution();
    emit resolutionConfirmed(pending, resolutions, skipped);
}

void Page3ConflictSheet::cancelConflictResolution()
{
    setShowConflictSheet(false);
    setConflictRows({});
    setConflictNonConflictCount(0);
    m_pendingConflictTransfer.reset();
}

} // namespace rc
