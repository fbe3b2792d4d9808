#include "linkstatus/LinkStatusPaths.h"

#include "core/StandardizedPath.h"
#include "relink/RelinkVolumes.h"

namespace rc {

QString relativeFolderPath(const QString &path)
{
    const QString standardized = standardizedPath(path);
    const qsizetype slash = standardized.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QString() : standardized.left(slash);
    const QString volumes = volumesPrefix();
    if (folder.startsWith(volumes)) {
        const qsizetype end = folder.indexOf(u'/', volumes.size());
        if (end < 0)
            return {};
        const QString rest = folder.mid(end + 1);
        return rest.isEmpty() ? QString() : rest + u'/';
    }
    const QString rest = folder.startsWith(u'/') ? folder.mid(1) : folder;
    return rest.isEmpty() ? QString() : rest + u'/';
}

QString normalizedLocationPath(const QString &path)
{
    return standardizedPath(path);
}

} // namespace rc
