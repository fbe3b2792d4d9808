#include "mediafolders/FolderAnalysisCheckpoint.h"

#include "model/MediaFolder.h"

namespace rc {

FolderAnalysisCheckpoint FolderAnalysisCheckpoint::of(const MediaFolder &folder, const QDateTime &now)
{
    return {folder.id, folder.loadState, folder.loadingProgress, folder.scannedFileCount, folder.estimatedFileCount,
            now};
}

QJsonValue FolderAnalysisCheckpoint::toJson() const
{
    return json::ObjectWriter()
        .put("folderId", folderId)
        .put("loadState", loadState)
        .put("loadingProgress", loadingProgress)
        .put("scannedFileCount", scannedFileCount)
        .put("estimatedFileCount", estimatedFileCount)
        .put("updatedAt", updatedAt);
}

json::Decoded<FolderAnalysisCheckpoint> FolderAnalysisCheckpoint::fromJson(const QJsonValue &value,
                                                                           const QString &path)
{
    json::ObjectReader r(value, path);
    FolderAnalysisCheckpoint c;
    c.folderId = r.required<QUuid>("folderId");
    c.loadState = r.required<FolderLoadState>("loadState");
    c.loadingProgress = r.required<double>("loadingProgress");
    c.scannedFileCount = r.required<qint64>("scannedFileCount");
    c.estimatedFileCount = r.required<qint64>("estimatedFileCount");
    c.updatedAt = r.required<QDateTime>("updatedAt");
    return r.finish(std::move(c));
}

} // namespace rc
