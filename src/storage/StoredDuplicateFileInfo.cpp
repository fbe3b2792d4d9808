#include "storage/StoredDuplicateFileInfo.h"

namespace rc {
namespace {

using R = StoredDuplicateFileInfo;
constexpr auto kMembers = json::members<R>(kPerFileRecordMembers, json::required("duplicates", &R::duplicates));

} // namespace

QJsonValue StoredDuplicateFileInfo::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredDuplicateFileInfo> StoredDuplicateFileInfo::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredDuplicateFileInfo::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredDuplicateFileInfo::readJson(json::PullReader &in, StoredDuplicateFileInfo &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
