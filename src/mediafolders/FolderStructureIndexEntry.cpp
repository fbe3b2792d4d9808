#include "mediafolders/FolderStructureIndexEntry.h"

#include "core/JsonMembers.h"
#include "model/CachedMediaFolderStructure.h"

namespace rc {
namespace {

using E = FolderStructureIndexEntry;
constexpr auto kMembers = json::members<E>(json::required("folderId", &E::folderId),
                                           json::required("fileCount", &E::fileCount),
                                           json::required("lastScanDate", &E::lastScanDate),
                                           json::optional("rootItemCount", &E::rootItemCount));

} // namespace

FolderStructureIndexEntry FolderStructureIndexEntry::of(const QUuid &folderId,
                                                        const CachedMediaFolderStructure &structure)
{
    return {folderId, structure.files.size(), structure.lastScanDate, structure.rootItemCount};
}

QJsonValue FolderStructureIndexEntry::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<FolderStructureIndexEntry> FolderStructureIndexEntry::fromJson(const QJsonValue &value,
                                                                             const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
