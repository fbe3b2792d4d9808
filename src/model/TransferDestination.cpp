#include "model/TransferDestination.h"

#include "core/VolumePaths.h"
#include "model/VolumeNames.h"

namespace rc {

std::optional<QString> TransferDestination::volumeDisplayName() const
{
    std::optional<QString> path = lastKnownPath;
    if (!path && isAccessible)
        path = url;
    if (!path)
        return std::nullopt;
    return volumeNameFromComponents(*path);
}

QString TransferDestination::displayPath() const
{
    if (!isAccessible) {
        const QString shown = lastKnownPath.value_or(name);
        return shown.startsWith(u'/') ? volumePrefixedDisplayPath(shown) : shown;
    }
    const std::optional<QString> volume = cachedVolumeName(url);
    const std::optional<QString> root = volumeRootURL(url);
    if (!volume || !root)
        return url;
    const QString relative = volumeRelativePath(url, *root);
    if (relative.isEmpty() || relative == QLatin1String("/"))
        return *volume;
    return *volume + u'/' + relative;
}

QJsonValue TransferDestination::toJson() const
{
    return json::ObjectWriter()
        .put("id", id)
        .put("bookmarkData", bookmarkData)
        .put("name", name)
        .put("lastKnownPath", lastKnownPath);
}

json::Decoded<TransferDestination> TransferDestination::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    TransferDestination d;
    d.id = r.required<QUuid>("id");
    d.bookmarkData = r.required<QByteArray>("bookmarkData");
    d.name = r.required<QString>("name");
    // Assigned through the value: GCC 12 warns (wrongly) about moving one
    // optional<QString> over another here.
    if (auto known = r.optional<QString>("lastKnownPath"))
        d.lastKnownPath.emplace(std::move(*known));
    // The run-time fields keep their starting values: not accessible, "/",
    // expanded, idle, nothing assigned.
    return r.finish(std::move(d));
}

QList<TransferDestination> TransferDestination::decodeList(const QJsonArray &array, const QString &path,
                                                           QList<json::DecodeError> *skipped)
{
    return json::decodeEach<TransferDestination>(array, path, skipped);
}

} // namespace rc
