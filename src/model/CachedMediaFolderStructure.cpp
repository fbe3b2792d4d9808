#include "model/CachedMediaFolderStructure.h"

#include "model/FileSizeFormat.h"

namespace rc {

QString CachedMediaFile::sizeText() const
{
    if (sizeDisplay)
        return *sizeDisplay;
    if (sizeBytes < 1)
        return QStringLiteral("-");
    return formatFileSize(sizeBytes);
}

QJsonValue CachedMediaFile::toJson() const
{
    return json::ObjectWriter()
        .put("name", name)
        .put("filePath", filePath)
        .put("relativePath", relativePath)
        .put("sizeBytes", sizeBytes)
        .put("sizeDisplay", sizeDisplay)
        .put("mediaType", mediaType)
        .put("isUsed", isUsed)
        .put("creationDate", creationDate)
        .put("modificationDate", modificationDate);
}

json::Decoded<CachedMediaFile> CachedMediaFile::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    CachedMediaFile file;
    file.name = r.required<QString>("name");
    file.filePath = r.required<QString>("filePath");
    file.relativePath = r.required<QString>("relativePath");
    file.sizeBytes = r.required<qint64>("sizeBytes");
    file.sizeDisplay = r.optional<QString>("sizeDisplay");
    file.mediaType = r.required<MediaKind>("mediaType");
    file.isUsed = r.withDefault<bool>("isUsed", false);
    file.creationDate = r.optional<QDateTime>("creationDate");
    file.modificationDate = r.optional<QDateTime>("modificationDate");
    return r.finish(std::move(file));
}

QJsonValue CachedMediaSubfolder::toJson() const
{
    return json::ObjectWriter()
        .put("name", name)
        .put("folderPath", folderPath)
        .put("isExpanded", isExpanded)
        .put("subfolders", subfolders)
        .put("files", files)
        .put("modificationDate", modificationDate)
        .put("creationDate", creationDate);
}

json::Decoded<CachedMediaSubfolder> CachedMediaSubfolder::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    CachedMediaSubfolder sub;
    sub.name = r.required<QString>("name");
    sub.folderPath = r.required<QString>("folderPath");
    sub.subfolders = r.required<QList<CachedMediaSubfolder>>("subfolders");
    sub.files = r.required<QList<CachedMediaFile>>("files");
    sub.modificationDate = r.optional<QDateTime>("modificationDate");
    sub.creationDate = r.optional<QDateTime>("creationDate");
    return r.finish(std::move(sub));
}

QJsonValue CachedMediaFolderStructure::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("folderId", folderId)
        .put("volumeName", volumeName)
        .put("relativePath", relativePath)
        .put("folderPath", folderPath)
        .put("lastScanDate", lastScanDate)
        .put("subfolders", subfolders)
        .put("files", files)
        .put("rootItemCount", rootItemCount);
}

json::Decoded<CachedMediaFolderStructure> CachedMediaFolderStructure::fromJson(const QJsonValue &value,
                                                                               const QString &path)
{
    json::ObjectReader r(value, path);
    CachedMediaFolderStructure s;
    s.version = r.required<qint64>("version");
    s.folderId = r.required<QUuid>("folderId");
    s.volumeName = r.optional<QString>("volumeName");
    s.relativePath = r.optional<QString>("relativePath");
    s.folderPath = r.required<QString>("folderPath");
    s.lastScanDate = r.required<QDateTime>("lastScanDate");
    s.subfolders = r.required<QList<CachedMediaSubfolder>>("subfolders");
    s.files = r.required<QList<CachedMediaFile>>("files");
    s.rootItemCount = r.optional<qint64>("rootItemCount");
    return r.finish(std::move(s));
}

} // namespace rc
