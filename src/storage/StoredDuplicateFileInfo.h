#pragma once

#include "core/JsonDecoded.h"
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
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredDuplicateFileInfo &out);
};

using StoredDuplicateFiles = QHash<QString, StoredDuplicateFileInfo>;

} // namespace rc
