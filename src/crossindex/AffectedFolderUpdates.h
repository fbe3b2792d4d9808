#pragma once

#include "core/AsyncSemaphore.h"
#include "core/Clock.h"
#include "crossindex/AffectedFolderResults.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class FolderAnalysisStorageManager;
class ReverseIndexData;

// Brings the stored folder analyses up to date after a library change, one
// change (or one batch) after the other, in call order, each seeing the
// stores as the one before left them; then says on page 1's bus that the
// library's index changed, unless a quick scan holds those notices back.
//
// Reads the name-size keys of `index` as it is when a change starts.
class AffectedFolderUpdates : public QObject
{
public:
    AffectedFolderUpdates(Clock &clock, FolderAnalysisStorageManager &folderStore, const ReverseIndexData &index);
    Q_DISABLE_COPY(AffectedFolderUpdates)

    // In batch mode a single update is only recorded (and returns nothing)
    // until the batch call.
    QCoro::Task<QList<AffectedFolder>> update(AffectedFolderUpdate update);
    // The distinct directories recomputed, in no particular order.
    QCoro::Task<QStringList> updateBatch(QList<AffectedFolderUpdate> updates);

    // Batches may overlap (a cancelled run still draining when the next
    // starts): each end closes one, and only the last one open gets every
    // update recorded meanwhile; the others get nothing, so no batch
    // empties another's.
    bool batchMode() const { return m_openBatches > 0; }
    void beginBatch() { ++m_openBatches; }
    QList<AffectedFolderUpdate> endBatch();
    // The last hold to end gets every held library path.
    bool holdsIndexChanged() const { return m_indexChangedHolds > 0; }
    void beginIndexChangedHold() { ++m_indexChangedHolds; }
    QStringList endIndexChangedHold();

private:
    QCoro::Task<QList<AffectedFolder>> apply(AffectedFolderUpdate update);
    QCoro::Task<QStringList> applyBatch(QList<AffectedFolderUpdate> updates);
    bool storeResult(const AffectedFolderResult &update, AffectedFolder *stored);
    void announceIndexChanged(const QString &libraryPath);

    Clock &m_clock;
    FolderAnalysisStorageManager &m_folderStore;
    const ReverseIndexData &m_index;

    // The chain of folder-analysis updates (first in, first out).
    AsyncSemaphore m_chain{1};
    int m_openBatches = 0;
    QList<AffectedFolderUpdate> m_batched;
    int m_indexChangedHolds = 0;
    QStringList m_heldPaths;
};

} // namespace rc
