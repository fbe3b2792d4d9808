#pragma once

#include "core/JsonCoding.h"
#include "model/FolderAnalysisResult.h"
#include "storage/PerFileRecord.h"

#include <QHash>
#include <QList>
#include <QString>

namespace rc {

// The duplicates of one media file as the analysis worked them out, with the
// file's modification date at that time.
struct StoredDuplicateFileInfo : PerFileRecord {
    QList<DuplicateFileInfo> duplicates;

    QJsonValue toJson() const;
    static json::Decoded<StoredDuplicateFileInfo> fromJson(const QJsonValue &value, const QString &path);
};

using StoredDuplicateFiles = QHash<QString, StoredDuplicateFileInfo>;

} // namespace rc
