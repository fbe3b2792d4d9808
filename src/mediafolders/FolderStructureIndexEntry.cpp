#include "mediafolders/FolderStructureIndexEntry.h"

#include "model/CachedMediaFolderStructure.h"

namespace rc {

FolderStructureIndexEntry FolderStructureIndexEntry::of(const QUuid &folderId,
                                                        const CachedMediaFolderStructure &structure)
{
    return {folderId, structure.files.size(), structure.lastScanDate, structure.rootItemCount};
}

QJsonValue FolderStructureIndexEntry::toJson() const
{
    return json::ObjectWriter()
        .put("folderId", folderId)
        .put("fileCount", fileCount)
        .put("lastScanDate", lastScanDate)
        .put("rootItemCount", rootItemCount);
}

json::Decoded<FolderStructureIndexEntry> FolderStructureIndexEntry::fromJson(const QJsonValue &value,
                                                                             const QString &path)
{
    json::ObjectReader r(value, path);
    FolderStructureIndexEntry e;
    e.folderId = r.required<QUuid>("folderId");
    e.fileCount = r.required<qint64>("fileCount");
    e.lastScanDate = r.required<QDateTime>("lastScanDate");
    e.rootItemCount = r.optional<qint64>("rootItemCount");
    return r.finish(std::move(e));
}

} // namespace rc
