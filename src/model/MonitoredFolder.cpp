#include "model/MonitoredFolder.h"

#include "model/FolderDisplayText.h"

namespace rc {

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
    return json::ObjectWriter()
        .put("id", id)
        .put("bookmarkData", bookmarkData)
        .put("addedAt", addedAt)
        .put("isOffline", isOffline)
        .put("lastKnownVolumeName", lastKnownVolumeName)
        .put("lastKnownPath", lastKnownPath);
}

json::Decoded<MonitoredFolder> MonitoredFolder::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    MonitoredFolder folder;
    folder.id = r.required<QUuid>("id");
    folder.bookmarkData = r.required<QByteArray>("bookmarkData");
    folder.addedAt = r.required<QDateTime>("addedAt");
    folder.isOffline = r.withDefault<bool>("isOffline", false);
    folder.lastKnownVolumeName = r.optional<QString>("lastKnownVolumeName");
    folder.lastKnownPath = r.optional<QString>("lastKnownPath");
    return r.finish(std::move(folder));
}

} // namespace rc
