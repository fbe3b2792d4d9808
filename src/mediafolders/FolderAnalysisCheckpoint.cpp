#include "mediafolders/FolderAnalysisCheckpoint.h"

#include "core/JsonMembers.h"
#include "model/MediaFolder.h"

namespace rc {
namespace {

using C = FolderAnalysisCheckpoint;
constexpr auto kMembers = json::members<C>(json::required("folderId", &C::folderId),
                                           json::required("loadState", &C::loadState),
                                           json::required("loadingProgress", &C::loadingProgress),
                                           json::required("scannedFileCount", &C::scannedFileCount),
                                           json::required("estimatedFileCount", &C::estimatedFileCount),
                                           json::required("updatedAt", &C::updatedAt));

} // namespace

FolderAnalysisCheckpoint FolderAnalysisCheckpoint::of(const MediaFolder &folder, const QDateTime &now)
{
    return {folder.id, folder.loadState, folder.loadingProgress, folder.scannedFileCount, folder.estimatedFileCount,
            now};
}

QJsonValue FolderAnalysisCheckpoint::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<FolderAnalysisCheckpoint> FolderAnalysisCheckpoint::fromJson(const QJsonValue &value,
                                                                           const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
