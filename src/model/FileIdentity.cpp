#include "model/FileIdentity.h"

#include "core/UnicodeText.h"

namespace rc {

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return sizeBytes == other.sizeBytes && canonicallyEqual(name, other.name);
}

size_t qHash(const FileIdentity &identity, size_t seed) noexcept
{
    return qHashMulti(seed, canonicalText(identity.name), identity.sizeBytes);
}

QJsonValue FileIdentity::toJson() const
{
    return json::ObjectWriter().put("name", name).put("sizeBytes", sizeBytes);
}

json::Decoded<FileIdentity> FileIdentity::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    FileIdentity identity{r.required<QString>("name"), r.required<qint64>("sizeBytes")};
    return r.finish(std::move(identity));
}

} // namespace rc
