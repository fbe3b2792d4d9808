#include "model/Page3ExternalDestination.h"

#include "core/JsonMembers.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"

namespace rc {
namespace {

using D = Page3ExternalDestination;
constexpr auto kMembers = json::members<D>(json::required("id", &D::id),
                                           json::optional("bookmarkData", &D::bookmarkData),
                                           json::required("name", &D::name),
                                           json::optional("lastKnownPath", &D::lastKnownPath));

} // namespace

QString Page3ExternalDestination::displayPath() const
{
    if (!isAccessible)
        return lastKnownPath.value_or(name);
    // On the internal disk the whole path follows the disk's name: the
    // root rule takes a path's first folder ("/tmp", "/home") for its
    // volume, which the text would then leave out.
    if (isInternalDiskPath(url))
        return volumePrefixedDisplayPath(url);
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
    return json::toJson<kMembers>(*this);
}

json::Decoded<Page3ExternalDestination> Page3ExternalDestination::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
