#include "monitored/MonitoredPaths.h"

#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"
#include "platform/VolumeInfo.h"

namespace rc {

QString monitoredPathForm(const QString &path)
{
    return standardizedPath(path);
}

QString monitoredVolumeName(const QString &path)
{
    return volumeNameFromComponents(path).value_or(QStringLiteral("Macintosh HD"));
}

bool isPathOnUnmountedVolume(const QString &path)
{
    const auto name = volumeNameFromComponents(path);
    if (!name)
        return false;
    return !platform::volumeInfo().isVolumeMounted(platform::volumeInfo().volumesFolder() + u'/' + *name);
}

} // namespace rc
