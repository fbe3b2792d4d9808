#include "model/FileLocation.h"

#include "core/StandardizedPath.h"
#include "core/UnicodeText.h"
#include "core/VolumePaths.h"

namespace rc {

std::optional<FileLocation> FileLocation::fromURL(const QString &path, const std::optional<QString> &fingerprint,
                                                  const QDateTime &now)
{
    const std::optional<QString> volume = cachedVolumeName(path);
    if (!volume)
        return std::nullopt;
    return FileLocation{*volume, *volume, standardizedPath(path), true, now, fingerprint};
}

bool FileLocation::operator==(const FileLocation &other) const
{
    const bool sameFingerprint = contentFingerprint.has_value() == other.contentFingerprint.has_value() &&
                                 (!contentFingerprint || canonicallyEqual(*contentFingerprint, *other.contentFingerprint));
    return isAvailable == other.isAvailable && lastSeen == other.lastSeen && sameFingerprint &&
           canonicallyEqual(absolutePath, other.absolutePath) && canonicallyEqual(volumeName, other.volumeName) &&
           canonicallyEqual(volumeUUID, other.volumeUUID);
}

size_t qHash(const FileLocation &location, size_t seed) noexcept
{
    seed = qHashMulti(seed, canonicalText(location.volumeName), canonicalText(location.volumeUUID),
                      canonicalText(location.absolutePath), location.isAvailable, location.lastSeen,
                      location.contentFingerprint.has_value());
    if (location.contentFingerprint)
        seed = qHashMulti(seed, canonicalText(*location.contentFingerprint));
    return seed;
}

QJsonValue FileLocation::toJson() const
{
    return json::ObjectWriter()
        .put("volumeName", volumeName)
        .put("volumeUUID", volumeUUID)
        .put("absolutePath", absolutePath)
        .put("isAvailable", isAvailable)
        .put("lastSeen", lastSeen)
        .put("contentFingerprint", contentFingerprint);
}

json::Decoded<FileLocation> FileLocation::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    FileLocation l;
    l.volumeName = r.required<QString>("volumeName");
    l.volumeUUID = r.required<QString>("volumeUUID");
    l.absolutePath = r.required<QString>("absolutePath");
    l.isAvailable = r.required<bool>("isAvailable");
    l.lastSeen = r.required<QDateTime>("lastSeen");
    l.contentFingerprint = r.optional<QString>("contentFingerprint");
    return r.finish(std::move(l));
}

} // namespace rc
