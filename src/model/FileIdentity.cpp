#include "model/FileIdentity.h"

#include "core/JsonMembers.h"
#include "core/UnicodeText.h"

namespace rc {
namespace {

constexpr auto kMembers = json::members<FileIdentity>(json::required("name", &FileIdentity::name),
                                                      json::required("sizeBytes", &FileIdentity::sizeBytes));

} // namespace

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
    return json::toJson<kMembers>(*this);
}

json::Decoded<FileIdentity> FileIdentity::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void FileIdentity::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool FileIdentity::readJson(json::PullReader &in, FileIdentity &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
