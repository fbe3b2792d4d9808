#include "storage/StoredLibraryData.h"

#include "core/JsonMembers.h"
#include "storage/OldestReadableVersion.h"

namespace rc {
namespace {

// The version decides before anything else is looked at: a record too old
// fails with the version text even when other members are missing. A record
// without one holds the first form. Sets are arrays in the set's own order.
using S = StoredLibraryData;
constexpr auto kMembers = json::members<S>(
    json::withDefault("version", &S::version, 1).refusing(OldestReadableVersion{S::kOldestReadableVersion}),
    json::required("info", &S::info),
    json::required("libraryModificationDate", &S::libraryModificationDate),
    json::required("cachedAt", &S::storedAt),
    json::optional("originalFiles", &S::originalFiles),
    json::optional("symbolicLinkFiles", &S::symbolicLinkFiles),
    json::optional("validSymlinkCount", &S::validSymlinkCount),
    json::optional("resolutionSummary", &S::resolutionSummary),
    json::optional("brokenSymlinkIds", &S::brokenSymlinkIds),
    json::optional("unmountedVolumeSymlinkIds", &S::unmountedVolumeSymlinkIds),
    json::optional("unmountedVolumeNames", &S::unmountedVolumeNames),
    json::optional("locationsByFileId", &S::locationsByFileId),
    json::optional("originalFingerprintByFileId", &S::originalFingerprintByFileId),
    json::optional("fileExistenceMap", &S::fileExistenceMap),
    json::optional("enrichmentVersion", &S::enrichmentVersion),
    json::withDefault("nleType", &S::nleType, NLEType::finalCutPro));

} // namespace

QJsonValue StoredLibraryData::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredLibraryData> StoredLibraryData::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredLibraryData::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredLibraryData::readJson(json::PullReader &in, StoredLibraryData &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
