#include "model/MediaFoldersData.h"

#include "model/EntryListDecoding.h"

namespace rc {

QJsonValue MediaFoldersData::toJson() const
{
    return json::ObjectWriter().put("version", version).put("folders", folders);
}

json::Decoded<MediaFoldersData> MediaFoldersData::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    MediaFoldersData data;
    data.version = r.required<qint64>("version");
    data.folders = r.required<QList<MediaFolder>>("folders");
    return r.finish(std::move(data));
}

json::Decoded<MediaFoldersData> MediaFoldersData::fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                                                    QList<json::DecodeError> *skipped)
{
    json::ObjectReader r(value, path);
    MediaFoldersData data;
    data.version = r.required<qint64>("version");
    data.folders = requiredEntries<MediaFolder>(r, QStringLiteral("folders"), skipped);
    return r.finish(std::move(data));
}

} // namespace rc
