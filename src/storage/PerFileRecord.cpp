#include "storage/PerFileRecord.h"

#include "storage/VolumeKeyedRecords.h"

namespace rc {

void PerFileRecord::describeFile(const QString &fileURL, const QDateTime &modificationDate, const QDateTime &now)
{
    const VolumeFields volume = volumeFieldsOf(fileURL);
    volumeName = volume.volumeName;
    relativePath = volume.relativePath;
    filePath = fileURL;
    fileModificationDate = modificationDate;
    storedAt = now;
}

bool PerFileRecord::matchesFileDate(const QDateTime &currentModificationDate) const
{
    if (version < kCurrentVersion)
        return false;
    // msecsTo of an invalid date is 0, which would pass any record.
    if (!currentModificationDate.isValid() || !fileModificationDate.isValid())
        return false;
    return qAbs(fileModificationDate.msecsTo(currentModificationDate)) < 1000;
}

void PerFileRecord::writeFileFields(json::ObjectWriter &writer) const
{
    writer.put("version", version)
        .put("volumeName", volumeName)
        .put("relativePath", relativePath)
        .put("filePath", filePath)
        .put("fileModificationDate", fileModificationDate)
        .put("storedAt", storedAt);
}

void PerFileRecord::readFileFields(json::ObjectReader &reader)
{
    // Any version is read; older ones are re-keyed on load and never valid.
    version = reader.required<qint64>("version");
    volumeName = reader.optional<QString>("volumeName");
    relativePath = reader.optional<QString>("relativePath");
    filePath = reader.required<QString>("filePath");
    fileModificationDate = reader.required<QDateTime>("fileModificationDate");
    storedAt = reader.required<QDateTime>("storedAt");
}

} // namespace rc
