#include "storage/StoredFileAnalysis.h"

namespace rc {

QJsonValue StoredFileAnalysis::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("volumeName", volumeName)
        .put("relativePath", relativePath)
        .put("filePath", filePath)
        .put("fileModificationDate", fileModificationDate)
        .put("storedAt", storedAt)
        .put("analysisResult", analysisResult);
}

json::Decoded<StoredFileAnalysis> StoredFileAnalysis::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredFileAnalysis record;
    // Any version is read; older ones are re-keyed on load and never valid.
    record.version = r.required<qint64>("version");
    record.volumeName = r.optional<QString>("volumeName");
    record.relativePath = r.optional<QString>("relativePath");
    record.filePath = r.required<QString>("filePath");
    record.fileModificationDate = r.required<QDateTime>("fileModificationDate");
    record.storedAt = r.required<QDateTime>("storedAt");
    record.analysisResult = r.required<FolderAnalysisResult>("analysisResult");
    return r.finish(std::move(record));
}

} // namespace rc
