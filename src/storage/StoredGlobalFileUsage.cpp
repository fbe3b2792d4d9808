#include "storage/StoredGlobalFileUsage.h"

#include "core/JsonMembers.h"
#include "storage/OldestReadableVersion.h"

namespace rc {
namespace {

// Every member is written, empty ones too. The version comes first: an older
// snapshot is refused before anything else of it is read.
using U = StoredGlobalFileUsage;
constexpr auto kMembers = json::members<U>(
    json::withDefault("version", &U::version, 1).refusingRecord(OldestReadableVersion{U::currentVersion}),
    json::required("libraryCount", &U::libraryCount),
    json::required("mediaFolderCount", &U::mediaFolderCount),
    json::required("totalFileCount", &U::totalFileCount),
    json::required("usedFilePaths", &U::usedFilePaths),
    json::withDefault("cachedFolderStatus", &U::cachedFolderStatus),
    json::required("cachedAt", &U::storedAt),
    json::optional("contentHash", &U::contentHash));

} // namespace

QJsonValue StoredGlobalFileUsage::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredGlobalFileUsage> StoredGlobalFileUsage::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredGlobalFileUsage::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredGlobalFileUsage::readJson(json::PullReader &in, StoredGlobalFileUsage &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
