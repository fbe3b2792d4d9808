#pragma once

#include "core/JsonCoding.h"
#include "model/FolderAnalysisResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The duplicates of one media file as the analysis worked them out, with the
// file's modification date at that time.
struct StoredDuplicateFileInfo {
    static constexpr qint64 kCurrentVersion = 2;

    qint64 version = kCurrentVersion;
    std::optional<QString> volumeName;
    std::optional<QString> relativePath; // below the volume root, no leading "/"
    QString filePath;
    QDateTime fileModificationDate;
    QDateTime storedAt;
    QList<DuplicateFileInfo> duplicates;

    QJsonValue toJson() const;
    static json::Decoded<StoredDuplicateFileInfo> fromJson(const QJsonValue &value, const QString &path);
};

using StoredDuplicateFiles = QHash<QString, StoredDuplicateFileInfo>;

} // namespace rc
