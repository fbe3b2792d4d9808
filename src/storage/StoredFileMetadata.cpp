#include "storage/StoredFileMetadata.h"

#include <cstdlib>

namespace rc {

QJsonValue StoredFileMetadata::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("filePath", filePath)
        .put("sizeBytes", sizeBytes)
        .put("modificationDate", modificationDate)
        .put("metadata", metadata)
        .put("storedAt", storedAt)
        .put("lastAccessedAt", lastAccessedAt);
}

bool StoredFileMetadata::matchesFile(qint64 fileSizeBytes, const QDateTime &fileModificationDate) const
{
    if (fileSizeBytes != sizeBytes || !fileModificationDate.isValid() || !modificationDate.isValid())
        return false;
    return std::abs(modificationDate.msecsTo(fileModificationDate)) < 1000;
}

json::Decoded<StoredFileMetadata> StoredFileMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredFileMetadata record;
    record.version = r.required<qint64>("version");
    record.filePath = r.required<QString>("filePath");
    record.sizeBytes = r.required<qint64>("sizeBytes");
    record.modificationDate = r.required<QDateTime>("modificationDate");
    record.metadata = r.optional<MediaMetadata>("metadata");
    record.storedAt = r.required<QDateTime>("storedAt");
    record.lastAccessedAt = r.required<QDateTime>("lastAccessedAt");
    return r.finish(std::move(record));
}

} // namespace rc
