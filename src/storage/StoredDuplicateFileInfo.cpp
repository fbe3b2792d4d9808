#include "storage/StoredDuplicateFileInfo.h"

namespace rc {

QJsonValue StoredDuplicateFileInfo::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("volumeName", volumeName)
        .put("relativePath", relativePath)
        .put("filePath", filePath)
        .put("fileModificationDate", fileModificationDate)
        .put("storedAt", storedAt)
        .put("duplicates", duplicates);
}

json::Decoded<StoredDuplicateFileInfo> StoredDuplicateFileInfo::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredDuplicateFileInfo record;
    record.version = r.required<qint64>("version");
    record.volumeName = r.optional<QString>("volumeName");
    record.relativePath = r.optional<QString>("relativePath");
    record.filePath = r.required<QString>("filePath");
    record.fileModificationDate = r.required<QDateTime>("fileModificationDate");
    record.storedAt = r.required<QDateTime>("storedAt");
    record.duplicates = r.required<QList<DuplicateFileInfo>>("duplicates");
    return r.finish(std::move(record));
}

} // namespace rc
