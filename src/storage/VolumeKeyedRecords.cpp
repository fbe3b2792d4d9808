#include "storage/VolumeKeyedRecords.h"

namespace rc {

VolumeFields volumeFieldsOf(const QString &filePath)
{
    VolumeFields fields;
    fields.volumeName = cachedVolumeName(filePath);
    if (const std::optional<QString> root = volumeRootURL(filePath))
        fields.relativePath = volumeRelativePath(filePath, *root);
    return fields;
}

QString volumeKeyOrPath(const QString &filePath)
{
    return makeVolumeKey(filePath).value_or(filePath);
}

} // namespace rc
