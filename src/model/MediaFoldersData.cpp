#include "model/MediaFoldersData.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using D = MediaFoldersData;
constexpr auto kMembers = json::members<D>(json::required("version", &D::version),
                                           json::required("folders", &D::folders).entryByEntry());

} // namespace

QJsonValue MediaFoldersData::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MediaFoldersData> MediaFoldersData::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

json::Decoded<MediaFoldersData> MediaFoldersData::fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                                                    QList<json::DecodeError> *skipped)
{
    return json::fromJsonEachEntry<kMembers>(value, path, skipped);
}

} // namespace rc
