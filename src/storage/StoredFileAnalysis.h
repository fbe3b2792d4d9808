#pragma once

#include "core/JsonDecoded.h"
#include "model/FolderAnalysisResult.h"
#include "storage/PerFileRecord.h"

#include <QHash>
#include <QString>

namespace rc {

// The stored result of matching one media file against the libraries. Kept
// whole: the store reads none of the result's fields.
struct StoredFileAnalysis : PerFileRecord {
    FolderAnalysisResult analysisResult;

    QJsonValue toJson() const;
    static json::Decoded<StoredFileAnalysis> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredFileAnalysis &out);
};

using StoredFileAnalyses = QHash<QString, StoredFileAnalysis>;

} // namespace rc
