#include "model/MonitoredFoldersData.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using D = MonitoredFoldersData;
constexpr auto kMembers = json::members<D>(json::required("version", &D::version),
                                           json::required("folders", &D::folders).entryByEntry());

using Cache = MonitoredFolderLibraryCacheData;
constexpr auto kLibraryCacheMembers =
    json::members<Cache>(json::required("version", &Cache::version),
                         json::required("librariesByFolder", &Cache::librariesByFolder).entryByEntry());

} // namespace

QJsonValue MonitoredFoldersData::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MonitoredFoldersData> MonitoredFoldersData::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

json::Decoded<MonitoredFoldersData> MonitoredFoldersData::fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                                                            QList<json::DecodeError> *skipped)
{
    return json::fromJsonEachEntry<kMembers>(value, path, skipped);
}

QJsonValue MonitoredFolderLibraryCacheData::toJson() const
{
    return json::toJson<kLibraryCacheMembers>(*this);
}

json::Decoded<MonitoredFolderLibraryCacheData> MonitoredFolderLibraryCacheData::fromJson(const QJsonValue &value,
                                                                                         const QString &path)
{
    return json::fromJson<kLibraryCacheMembers>(value, path);
}

json::Decoded<MonitoredFolderLibraryCacheData>
MonitoredFolderLibraryCacheData::fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                                   QList<json::DecodeError> *skipped)
{
    return json::fromJsonEachEntry<kLibraryCacheMembers>(value, path, skipped);
}

} // namespace rc
