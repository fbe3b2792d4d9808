#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace rc {

// Files that left a media folder: kept in their own small file until a saved
// folder analysis file reflects the removal. All tombstones of one recording
// share its generation and time.
struct FolderAnalysisTombstone {
    qint64 generation = 0;
    QDateTime recordedAt;
    QString folderPath;
    QStringList paths; // in the order given; not de-duplicated

    QJsonValue toJson() const;
    static json::Decoded<FolderAnalysisTombstone> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
