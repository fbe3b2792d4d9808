#pragma once

#include "crossindex/MediaAssetInput.h"
#include "crossindex/ScanReplacement.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

class CrossStoreConnection;

// The media folder half of the cross database: one folder's files replaced
// in one transaction, under the store's permit.
class MediaScanSync
{
public:
    MediaScanSync(CrossStoreConnection &connection, ScanReplacement &replacement);

    // True when it committed; false leaves the rows as they were.
    QCoro::Task<bool> sync(QString folderPath, QString folderName, QDateTime folderModified,
                           QList<MediaAssetInput> inputs);

private:
    QCoro::Task<ScanReplacement::Result> upsertMediaAssets(const QList<MediaAssetInput> &inputs,
                                                           const QString &folderPath, double time);

    CrossStoreConnection &m_connection;
    ScanReplacement &m_replacement;
};

} // namespace rc
