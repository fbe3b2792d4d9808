#include "crossindex/StoredCrossAnalysisIndex.h"

namespace rc {

QJsonValue StoredCrossAnalysisIndex::toJson() const
{
    return json::ObjectWriter()
        .put("primaryIndex", primaryIndex)
        .put("stableKeyIndex", stableKeyIndex)
        .put("snapshotHash", snapshotHash)
        .put("storedAt", storedAt);
}

json::Decoded<StoredCrossAnalysisIndex> StoredCrossAnalysisIndex::fromJson(const QJsonValue &value,
                                                                           const QString &path)
{
    json::ObjectReader r(value, path);
    StoredCrossAnalysisIndex index;
    index.primaryIndex = r.required<MediaSourceReferenceIndex>("primaryIndex");
    index.stableKeyIndex = r.required<MediaSourceReferenceIndex>("stableKeyIndex");
    index.snapshotHash = r.required<QString>("snapshotHash");
    index.storedAt = r.required<QDateTime>("storedAt");
    return r.finish(std::move(index));
}

} // namespace rc
