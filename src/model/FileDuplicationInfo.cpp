#include "model/FileDuplicationInfo.h"

#include "core/JsonMembers.h"
#include "core/UnicodeText.h"

namespace rc {
namespace {

using I = FileDuplicationInfo;
constexpr auto kMembers = json::members<I>(json::required("identity", &I::identity),
                                           json::required("locations", &I::locations),
                                           json::required("createdAt", &I::createdAt),
                                           json::required("lastUpdated", &I::lastUpdated));

} // namespace

void FileDuplicationInfo::upsertLocation(const FileLocation &location, const QDateTime &now)
{
    // Only the first match is replaced: lists written by older versions may
    // hold the same path twice, and their later entries are left alone.
    auto it = std::find_if(locations.begin(), locations.end(), [&](const FileLocation &existing) {
        return canonicallyEqual(existing.absolutePath, location.absolutePath);
    });
    if (it != locations.end())
        *it = location;
    else
        locations.append(location);
    lastUpdated = now;
}

QJsonValue FileDuplicationInfo::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<FileDuplicationInfo> FileDuplicationInfo::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void FileDuplicationInfo::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool FileDuplicationInfo::readJson(json::PullReader &in, FileDuplicationInfo &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
