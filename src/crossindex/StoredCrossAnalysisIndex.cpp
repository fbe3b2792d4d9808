#include "crossindex/StoredCrossAnalysisIndex.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using I = StoredCrossAnalysisIndex;
constexpr auto kMembers = json::members<I>(json::required("primaryIndex", &I::primaryIndex),
                                           json::required("stableKeyIndex", &I::stableKeyIndex),
                                           json::required("snapshotHash", &I::snapshotHash),
                                           json::required("storedAt", &I::storedAt));

} // namespace

QJsonValue StoredCrossAnalysisIndex::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredCrossAnalysisIndex> StoredCrossAnalysisIndex::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredCrossAnalysisIndex::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredCrossAnalysisIndex::readJson(json::PullReader &in, StoredCrossAnalysisIndex &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
