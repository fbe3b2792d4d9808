#include "crossindex/MediaAssetInput.h"

#include "core/BookmarkResolution.h"

namespace rc {

QString mediaAssetRowID(const QString &folderPath, const QString &absPath)
{
    return sha256Hex(folderPath + QLatin1Char('|') + absPath);
}

} // namespace rc
