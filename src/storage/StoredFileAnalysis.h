#pragma once

#include "core/JsonCoding.h"
#include "model/FolderAnalysisResult.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace rc {

// The stored result of matching one media file against the libraries. Kept
// whole: the store reads none of the result's fields.
struct StoredFileAnalysis {
    static constexpr qint64 kCurrentVersion = 2;

    qint64 version = kCurrentVersion;
    std::optional<QString> volumeName;
    std::optional<QString> relativePath; // below the volume root, no leading "/"
    QString filePath;
    QDateTime fileModificationDate;
    QDateTime storedAt;
    FolderAnalysisResult analysisResult;

    QJsonValue toJson() const;
    static json::Decoded<StoredFileAnalysis> fromJson(const QJsonValue &value, const QString &path);
};

using StoredFileAnalyses = QHash<QString, StoredFileAnalysis>;

} // namespace rc
