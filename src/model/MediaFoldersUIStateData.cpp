#include "model/MediaFoldersUIStateData.h"

namespace rc {

QJsonValue MediaFoldersUIStateData::toJson() const
{
    return json::ObjectWriter().put("version", version);
}

json::Decoded<MediaFoldersUIStateData> MediaFoldersUIStateData::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    MediaFoldersUIStateData data;
    data.version = r.required<qint64>("version");
    return r.finish(std::move(data));
}

} // namespace rc
