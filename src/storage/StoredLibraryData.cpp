#include "storage/StoredLibraryData.h"

namespace rc {
namespace {

// Sets are JSON arrays of strings; their order means nothing.
std::optional<QList<QString>> setAsList(const std::optional<QSet<QString>> &set)
{
    if (!set)
        return std::nullopt;
    return QList<QString>(set->cbegin(), set->cend());
}

std::optional<QSet<QString>> listAsSet(const std::optional<QList<QString>> &list)
{
    if (!list)
        return std::nullopt;
    return QSet<QString>(list->cbegin(), list->cend());
}

} // namespace

QJsonValue StoredLibraryData::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("info", info)
        .put("libraryModificationDate", libraryModificationDate)
        .put("cachedAt", storedAt)
        .put("originalFiles", originalFiles)
        .put("symbolicLinkFiles", symbolicLinkFiles)
        .put("validSymlinkCount", validSymlinkCount)
        .put("resolutionSummary", resolutionSummary)
        .put("brokenSymlinkIds", setAsList(brokenSymlinkIds))
        .put("unmountedVolumeSymlinkIds", setAsList(unmountedVolumeSymlinkIds))
        .put("unmountedVolumeNames", unmountedVolumeNames)
        .put("locationsByFileId", locationsByFileId)
        .put("originalFingerprintByFileId", originalFingerprintByFileId)
        .put("fileExistenceMap", fileExistenceMap)
        .put("enrichmentVersion", enrichmentVersion)
        .put("nleType", nleType);
}

json::Decoded<StoredLibraryData> StoredLibraryData::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    // The version decides before anything else is looked at: a record too
    // old fails with the version text even when other members are missing.
    const qint64 version = r.withDefault<qint64>("version", 1);
    if (r.ok() && version < kOldestReadableVersion)
        r.fail(json::corrupted(json::joinPath(path, QStringLiteral("version")),
                               QStringLiteral("저장소 버전 불일치: %1 < %2").arg(version).arg(kOldestReadableVersion)));
    StoredLibraryData record;
    record.version = version;
    record.info = r.required<FCPLibraryInfo>("info");
    record.libraryModificationDate = r.required<QDateTime>("libraryModificationDate");
    record.storedAt = r.required<QDateTime>("cachedAt");
    record.originalFiles = r.optional<QList<FCPMediaFile>>("originalFiles");
    record.symbolicLinkFiles = r.optional<QList<FCPMediaFile>>("symbolicLinkFiles");
    record.validSymlinkCount = r.optional<qint64>("validSymlinkCount");
    record.resolutionSummary = r.optional<LinkResolutionSummary>("resolutionSummary");
    record.brokenSymlinkIds = listAsSet(r.optional<QList<QString>>("brokenSymlinkIds"));
    record.unmountedVolumeSymlinkIds = listAsSet(r.optional<QList<QString>>("unmountedVolumeSymlinkIds"));
    record.unmountedVolumeNames = r.optional<QHash<QString, QString>>("unmountedVolumeNames");
    record.locationsByFileId = r.optional<QHash<QString, QList<FileLocation>>>("locationsByFileId");
    record.originalFingerprintByFileId = r.optional<QHash<QString, QString>>("originalFingerprintByFileId");
    record.fileExistenceMap = r.optional<QHash<QString, FileExistenceState>>("fileExistenceMap");
    record.enrichmentVersion = r.optional<qint64>("enrichmentVersion");
    record.nleType = r.withDefault<NLEType>("nleType", NLEType::finalCutPro);
    return r.finish(std::move(record));
}

} // namespace rc
