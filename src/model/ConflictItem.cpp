#include "model/ConflictItem.h"

#include "core/StandardizedPath.h"

#include <QFileInfo>

namespace rc {

qint64 resolvedSourceSizeOf(const FCPMediaFile &file)
{
    if (!file.isSymlink || file.sizeBytes > 0 || !file.symlinkTarget)
        return file.sizeBytes;
    const QString &target = *file.symlinkTarget;
    const QString path = target.startsWith(u'/')
                             ? target
                             : standardizedPath(QFileInfo(file.url).path() + u'/' + target);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return file.sizeBytes;
    return info.size();
}

} // namespace rc
