#include "model/FileLocation.h"

#include "core/JsonMembers.h"
#include "core/StandardizedPath.h"
#include "core/UnicodeText.h"
#include "core/VolumePaths.h"

namespace rc {
namespace {

constexpr auto kMembers = json::members<FileLocation>(
    json::required("volumeName", &FileLocation::volumeName),
    json::required("volumeUUID", &FileLocation::volumeUUID),
    json::required("absolutePath", &FileLocation::absolutePath),
    json::required("isAvailable", &FileLocation::isAvailable),
    json::required("lastSeen", &FileLocation::lastSeen),
    json::optional("contentFingerprint", &FileLocation::contentFingerprint));

} // namespace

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
    return json::toJson<kMembers>(*this);
}

json::Decoded<FileLocation> FileLocation::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void FileLocation::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool FileLocation::readJson(json::PullReader &in, FileLocation &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
