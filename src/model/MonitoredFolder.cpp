#include "model/MonitoredFolder.h"

#include "core/JsonMembers.h"
#include "model/FolderDisplayText.h"

namespace rc {
namespace {

using F = MonitoredFolder;
constexpr auto kMembers = json::members<F>(json::required("id", &F::id),
                                           json::required("bookmarkData", &F::bookmarkData),
                                           json::required("addedAt", &F::addedAt),
                                           json::withDefault("isOffline", &F::isOffline, false),
                                           json::optional("lastKnownVolumeName", &F::lastKnownVolumeName),
                                           json::optional("lastKnownPath", &F::lastKnownPath));

} // namespace

QString MonitoredFolder::displayName() const
{
    return folderDisplayName(resolvedURL, lastKnownPath);
}

QString MonitoredFolder::displayPath() const
{
    return folderDisplayPath(resolvedURL, lastKnownPath);
}

QJsonValue MonitoredFolder::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MonitoredFolder> MonitoredFolder::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
