#include "model/FileDuplicationInfo.h"

#include "core/UnicodeText.h"

namespace rc {

void FileDuplicationInfo::upsertLocation(const FileLocation &location, const QDateTime &now)
{
    // Only the first match is replaced: lists written by older versions may
    // hold the same path twice, and their later entries are left alone.
    auto it = std::find_if(locations.begin(), locations.end(), [&](const FileLocation &existing) {
        return canonicallyEqual(existing.absolutePath, location.absolutePath);
    });
    if (it != locations.end())
        *it = location;
    else
        locations.append(location);
    lastUpdated = now;
}

QJsonValue FileDuplicationInfo::toJson() const
{
    return json::ObjectWriter()
        .put("identity", identity)
        .put("locations", locations)
        .put("createdAt", createdAt)
        .put("lastUpdated", lastUpdated);
}

json::Decoded<FileDuplicationInfo> FileDuplicationInfo::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    FileDuplicationInfo info;
    info.identity = r.required<FileIdentity>("identity");
    info.locations = r.required<QList<FileLocation>>("locations");
    info.createdAt = r.required<QDateTime>("createdAt");
    info.lastUpdated = r.required<QDateTime>("lastUpdated");
    return r.finish(std::move(info));
}

} // namespace rc
