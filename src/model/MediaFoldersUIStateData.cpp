#include "model/MediaFoldersUIStateData.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

constexpr auto kMembers =
    json::members<MediaFoldersUIStateData>(json::required("version", &MediaFoldersUIStateData::version));

} // namespace

QJsonValue MediaFoldersUIStateData::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MediaFoldersUIStateData> MediaFoldersUIStateData::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
