#include "model/Page3ExternalDestination.h"

#include "core/VolumePaths.h"

namespace rc {

QString Page3ExternalDestination::displayPath() const
{
    if (!isAccessible)
        return lastKnownPath.value_or(name);
    const std::optional<QString> volume = cachedVolumeName(url);
    if (!volume)
        return url;
    const std::optional<QString> root = volumeRootURL(url);
    if (!root)
        return url;
    const QString relative = volumeRelativePath(url, *root);
    if (relative.isEmpty() || relative == QLatin1String("/"))
        return *volume;
    return *volume + u'/' + relative;
}

QJsonValue Page3ExternalDestination::toJson() const
{
    return json::ObjectWriter()
        .put("id", id)
        .put("bookmarkData", bookmarkData)
        .put("name", name)
        .put("lastKnownPath", lastKnownPath);
}

json::Decoded<Page3ExternalDestination> Page3ExternalDestination::fromJson(const QJsonValue &value,
                                                                           const QString &path)
{
    json::ObjectReader r(value, path);
    Page3ExternalDestination d;
    d.id = r.required<QUuid>("id");
    d.bookmarkData = r.optional<QByteArray>("bookmarkData");
    d.name = r.required<QString>("name");
    d.lastKnownPath = r.optional<QString>("lastKnownPath");
    return r.finish(std::move(d));
}

QList<Page3ExternalDestination> Page3ExternalDestination::decodeList(const QJsonArray &array, const QString &path,
                                                                     QList<json::DecodeError> *skipped)
{
    return json::decodeEach<Page3ExternalDestination>(array, path, skipped);
}

} // namespace rc
