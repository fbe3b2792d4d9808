#include "mediafolders/VolumeMetadata.h"

#include "core/PathContainment.h"
#include "platform/VolumeInfo.h"

#include <QDir>

namespace rc {

VolumeMetadata computeVolumeMetadata(const QString &folderPath)
{
    const platform::VolumeInfoProvider &volumes = platform::volumeInfo();
    const QString path = QDir::cleanPath(folderPath);
    const QString folder = volumes.volumesFolder();
    // Only a folder inside the volumes folder has a volume of its own; the
    // start-up disk and everything outside count as internal.
    const std::optional<QString> below = pathBelow(path, folder);
    if (!below)
        return {};
    const QString name = below->section(u'/', 0, 0);
    if (name.isEmpty())
        return {};
    if (volumes.volumeIsLocal(path).value_or(false))
        return {true, name};
    if (const std::optional<QString> host = volumes.networkHost(path); host && !host->isEmpty())
        return {false, QStringLiteral("__nas_host_") + *host};
    return {false, name};
}

double fileSystemWeight(const QString &folderPath)
{
    const QString format = platform::volumeInfo().formatDescription(folderPath).value_or(QString()).toLower();
    if (format.contains(QLatin1String("exfat")) || format.contains(QLatin1String("fat32"))
        || format.contains(QLatin1String("ms-dos")))
        return 3.0;
    return 1.0;
}

} // namespace rc
