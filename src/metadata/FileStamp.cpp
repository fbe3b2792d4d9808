#include "metadata/FileStamp.h"

#include <QFileInfo>

namespace rc {

FileStamp FileStamp::of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    FileStamp stamp;
    stamp.sizeBytes = info.size();
    const QDateTime modified = info.lastModified().toUTC();
    if (modified.isValid())
        stamp.modificationDate = modified;
    return stamp;
}

} // namespace rc
