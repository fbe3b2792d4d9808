#include "pages/libraries/LinkFollowUpRecord.h"

#include "pages/libraries/Page1RecordTexts.h"

#include <algorithm>

namespace rc {

qint64 countValidLinks(const QList<FCPMediaFile> &links, const QSet<QUuid> &broken, const QSet<QUuid> &unmounted)
{
    return std::count_if(links.cbegin(), links.cend(), [&](const FCPMediaFile &link) {
        return !broken.contains(link.id) && !unmounted.contains(link.id);
    });
}

StoredLibraryData linkFollowUpRecord(const std::optional<StoredLibraryData> &base, const FCPLibraryInfo &library,
                                     const QDateTime &modified, const QDateTime &now,
                                     const QList<FCPMediaFile> &originals, const QList<FCPMediaFile> &links,
                                     const QHash<QUuid, LinkResolutionState> &states, const QSet<QUuid> &broken,
                                     const QSet<QUuid> &unmounted, const QHash<QUuid, QString> &names)
{
    StoredLibraryData record;
    record.version = StoredLibraryData::kCurrentVersion;
    record.info = library;
    record.libraryModificationDate = modified;
    record.storedAt = now;
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    record.validSymlinkCount = countValidLinks(links, broken, unmounted);
    record.resolutionSummary = LibrarySymlinkResolution::tally(states);
    record.brokenSymlinkIds = page1::uuidTexts(broken);
    record.unmountedVolumeSymlinkIds = page1::uuidTexts(unmounted);
    record.unmountedVolumeNames = page1::uuidKeyed(names);
    if (base) {
        record.locationsByFileId = base->locationsByFileId;
        record.originalFingerprintByFileId = base->originalFingerprintByFileId;
        record.fileExistenceMap = base->fileExistenceMap;
        record.enrichmentVersion = base->enrichmentVersion;
        record.nleType = base->nleType;
    } else {
        record.enrichmentVersion = 1;
        record.nleType = NLEType::finalCutPro;
    }
    return record;
}

} // namespace rc
