#include "storage/StoredFileAnalysis.h"

namespace rc {
namespace {

using R = StoredFileAnalysis;
constexpr auto kMembers = json::members<R>(kPerFileRecordMembers, json::required("analysisResult", &R::analysisResult));

} // namespace

QJsonValue StoredFileAnalysis::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredFileAnalysis> StoredFileAnalysis::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredFileAnalysis::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredFileAnalysis::readJson(json::PullReader &in, StoredFileAnalysis &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
