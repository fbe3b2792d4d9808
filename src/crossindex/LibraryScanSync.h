#pragma once

#include "crossindex/LibraryAssetRefRow.h"
#include "crossindex/ScanReplacement.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

class CrossStoreConnection;

// The library half of the cross database: one library's references
// replaced in one transaction, under the store's permit.
class LibraryScanSync
{
public:
    LibraryScanSync(CrossStoreConnection &connection, ScanReplacement &replacement);

    // True when it committed; false leaves the rows as they were.
    QCoro::Task<bool> sync(QString libraryPath, QString libraryName, QDateTime libraryModified,
                           QList<LibraryAssetRefRow> rows);

private:
    QCoro::Task<ScanReplacement::Result> upsertAssetRefs(const QList<LibraryAssetRefRow> &rows,
                                                         const QString &libraryPath, double time);

    CrossStoreConnection &m_connection;
    ScanReplacement &m_replacement;
};

} // namespace rc
