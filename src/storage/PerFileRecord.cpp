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

} // namespace rc
