#pragma once

#include "core/JsonDecoded.h"
#include "storage/ReverseIndexView.h"

#include <QDateTime>
#include <QString>

namespace rc {

// The content of "cross_analysis_index.json" as it is written (a start reads
// it as SavedIndexForAdoption). Every member is required.
struct StoredCrossAnalysisIndex {
    MediaSourceReferenceIndex primaryIndex;
    MediaSourceReferenceIndex stableKeyIndex;
    QString snapshotHash; // the hash of the library set the two dictionaries hold
    QDateTime storedAt;

    QJsonValue toJson() const;
    static json::Decoded<StoredCrossAnalysisIndex> fromJson(const QJsonValue &value, const QString &path);
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredCrossAnalysisIndex &out);
};

} // namespace rc
