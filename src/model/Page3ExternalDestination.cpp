#include "model/Page3ExternalDestination.h"

#include "core/JsonMembers.h"
#include "core/VolumePaths.h"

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
