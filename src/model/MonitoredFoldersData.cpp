#include "model/MonitoredFoldersData.h"

#include "model/EntryListDecoding.h"

namespace rc {

QJsonValue MonitoredFoldersData::toJson() const
{
    return json::ObjectWriter().put("version", version).put("folders", folders);
}

json::Decoded<MonitoredFoldersData> MonitoredFoldersData::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    MonitoredFoldersData data;
    data.version = r.required<qint64>("version");
    data.folders = r.required<QList<MonitoredFolder>>("folders");
    return r.finish(std::move(data));
}

json::Decoded<MonitoredFoldersData> MonitoredFoldersData::fromJsonEachEntry(const QJsonValue &value,
                                                                            const QString &path,
                                                                            QList<json::DecodeError> *skipped)
{
    json::ObjectReader r(value, path);
    MonitoredFoldersData data;
    data.version = r.required<qint64>("version");
    data.folders = requiredEntries<MonitoredFolder>(r, QStringLiteral("folders"), skipped);
    return r.finish(std::move(data));
}

QJsonValue MonitoredFolderLibraryCacheData::toJson() const
{
    return json::ObjectWriter().put("version", version).put("librariesByFolder", librariesByFolder);
}

json::Decoded<MonitoredFolderLibraryCacheData> MonitoredFolderLibraryCacheData::fromJson(const QJsonValue &value,
                                                                                         const QString &path)
{
    json::ObjectReader r(value, path);
    MonitoredFolderLibraryCacheData data;
    data.version = r.required<qint64>("version");
    data.librariesByFolder = r.required<QHash<QString, QStringList>>("librariesByFolder");
    return r.finish(std::move(data));
}

} // namespace rc
