#include "model/ExternalCopySummary.h"

#include <QSet>

namespace rc {

qint64 ExternalCopySummary::transferredBytes(const QList<ExternalTransferItem> &items,
                                             const QList<ExternalTransferResult> &results)
{
    QSet<QString> moved;
    for (const ExternalTransferResult &r : results)
        if (r.success && r.newPath)
            moved.insert(r.oldPath);
    qint64 total = 0;
    for (const ExternalTransferItem &item : items)
        if (moved.contains(item.source.url))
            total += qMax<qint64>(0, item.source.sizeBytes);
    return total;
}

} // namespace rc
