#include "model/TransferDestination.h"

#include "core/JsonMembers.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"

namespace rc {
namespace {

// The run-time members keep their starting values when read: not
// accessible, "/", expanded, idle, nothing assigned.
using D = TransferDestination;
constexpr auto kMembers = json::members<D>(json::required("id", &D::id),
                                           json::required("bookmarkData", &D::bookmarkData),
                                           json::required("name", &D::name),
                                           json::optional("lastKnownPath", &D::lastKnownPath));

} // namespace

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
    // On the internal disk the whole path follows the disk's name: the
    // root rule takes a path's first folder ("/tmp", "/home") for its
    // volume, which the text would then leave out.
    if (isInternalDiskPath(url))
        return volumePrefixedDisplayPath(url);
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
    return json::toJson<kMembers>(*this);
}

json::Decoded<TransferDestination> TransferDestination::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

QList<TransferDestination> TransferDestination::decodeList(const QJsonArray &array, const QString &path,
                                                           QList<json::DecodeError> *skipped)
{
    return json::decodeEach<TransferDestination>(array, path, skipped);
}

} // namespace rc
