#include "storage/StoredFolderAnalysis.h"

#include "storage/VolumeKeyedRecords.h"

namespace rc {

void StoredFolderAnalysis::describeFolder(const QString &folderURL, const QDateTime &modificationDate)
{
    const VolumeFields fields = volumeFieldsOf(folderURL);
    volumeName = fields.volumeName;
    relativePath = fields.relativePath;
    folderPath = folderURL;
    folderModificationDate = modificationDate;
}

QJsonValue StoredFolderAnalysis::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("volumeName", volumeName)
        .put("relativePath", relativePath)
        .put("folderPath", folderPath)
        .put("folderModificationDate", folderModificationDate)
        .put("storedAt", storedAt)
        .put("analysisResult", analysisResult)
        .put("librarySnapshotID", librarySnapshotID);
}

json::Decoded<StoredFolderAnalysis> StoredFolderAnalysis::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredFolderAnalysis record;
    record.version = r.required<qint64>("version");
    record.volumeName = r.optional<QString>("volumeName");
    record.relativePath = r.optional<QString>("relativePath");
    record.folderPath = r.required<QString>("folderPath");
    record.folderModificationDate = r.required<QDateTime>("folderModificationDate");
    record.storedAt = r.required<QDateTime>("storedAt");
    record.analysisResult = r.required<FolderAnalysisResult>("analysisResult");
    record.librarySnapshotID = r.optional<LibrarySnapshotID>("librarySnapshotID");
    return r.finish(std::move(record));
}

} // namespace rc
