#include "pages/libraries/FileContentModificationDate.h"

#include <QFileInfo>

namespace rc {

QDateTime fileContentModificationDate(const QString &url)
{
    const QFileInfo info(url);
    if (!info.exists())
        return {};
    return info.lastModified().toUTC();
}

} // namespace rc
