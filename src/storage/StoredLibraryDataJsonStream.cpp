#include "storage/StoredLibraryData.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the file).
namespace key {
enum : int {
    brokenSymlinkIds,
    cachedAt,
    enrichmentVersion,
    fileExistenceMap,
    info,
    libraryModificationDate,
    locationsByFileId,
    nleType,
    originalFiles,
    originalFingerprintByFileId,
    resolutionSummary,
    symbolicLinkFiles,
    unmountedVolumeNames,
    unmountedVolumeSymlinkIds,
    validSymlinkCount,
    version,
};
constexpr std::array<std::string_view, 16> names{
    "brokenSymlinkIds",
    "cachedAt",
    "enrichmentVersion",
    "fileExistenceMap",
    "info",
    "libraryModificationDate",
    "locationsByFileId",
    "nleType",
    "originalFiles",
    "originalFingerprintByFileId",
    "resolutionSummary",
    "symbolicLinkFiles",
    "unmountedVolumeNames",
    "unmountedVolumeSymlinkIds",
    "validSymlinkCount",
    "version",
};
} // namespace key

std::optional<QSet<QString>> listAsSet(const std::optional<QList<QString>> &list)
{
    if (!list)
        return std::nullopt;
    return QSet<QString>(list->cbegin(), list->cend());
}

} // namespace

void StoredLibraryData::writeJson(json::StreamWriter &out) const
{
    // Sets are arrays in the set's own order, as the tree form lists them.
    const auto setList = [](const std::optional<QSet<QString>> &set) -> std::optional<QList<QString>> {
        if (!set)
            return std::nullopt;
        return QList<QString>(set->cbegin(), set->cend());
    };
    json::StreamObject(out)
        .put("brokenSymlinkIds", setList(brokenSymlinkIds))
        .put("cachedAt", storedAt)
        .put("enrichmentVersion", enrichmentVersion)
        .put("fileExistenceMap", fileExistenceMap)
        .put("info", info)
        .put("libraryModificationDate", libraryModificationDate)
        .put("locationsByFileId", locationsByFileId)
        .put("nleType", nleType)
        .put("originalFiles", originalFiles)
        .put("originalFingerprintByFileId", originalFingerprintByFileId)
        .put("resolutionSummary", resolutionSummary)
        .put("symbolicLinkFiles", symbolicLinkFiles)
        .put("unmountedVolumeNames", unmountedVolumeNames)
        .put("unmountedVolumeSymlinkIds", setList(unmountedVolumeSymlinkIds))
        .put("validSymlinkCount", validSymlinkCount)
        .put("version", version)
        .end();
}

bool StoredLibraryData::readJson(json::PullReader &in, StoredLibraryData &record)
{
    json::MemberReader r(in, key::names);
    // A file without "version" holds the first form.
    record.version = 1;
    std::optional<QList<QString>> broken, unmounted;
    while (r.next()) {
        switch (r.index()) {
        case key::brokenSymlinkIds: r.optional(broken); break;
        case key::cachedAt: r.required(record.storedAt); break;
        case key::enrichmentVersion: r.optional(record.enrichmentVersion); break;
        case key::fileExistenceMap: r.optional(record.fileExistenceMap); break;
        case key::info: r.required(record.info); break;
        case key::libraryModificationDate: r.required(record.libraryModificationDate); break;
        case key::locationsByFileId: r.optional(record.locationsByFileId); break;
        case key::nleType: r.withDefault(record.nleType, NLEType::finalCutPro); break;
        case key::originalFiles: r.optional(record.originalFiles); break;
        case key::originalFingerprintByFileId: r.optional(record.originalFingerprintByFileId); break;
        case key::resolutionSummary: r.optional(record.resolutionSummary); break;
        case key::symbolicLinkFiles: r.optional(record.symbolicLinkFiles); break;
        case key::unmountedVolumeNames: r.optional(record.unmountedVolumeNames); break;
        case key::unmountedVolumeSymlinkIds: r.optional(unmounted); break;
        case key::validSymlinkCount: r.optional(record.validSymlinkCount); break;
        case key::version: r.withDefault<qint64>(record.version, 1); break;
        }
    }
    // Too old a record fails; the tree form then says so with its version.
    if (!r.finish(json::MemberReader::mask(key::cachedAt, key::info, key::libraryModificationDate)) ||
        record.version < kOldestReadableVersion)
        return false;
    record.brokenSymlinkIds = listAsSet(broken);
    record.unmountedVolumeSymlinkIds = listAsSet(unmounted);
    return true;
}

} // namespace rc
