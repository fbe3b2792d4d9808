#include "mediafolders/FolderBookmark.h"

namespace rc {

std::expected<QByteArray, platform::BookmarkError> makeFolderBookmark(const QString &path)
{
    return platform::createBookmarkData(path);
}

} // namespace rc
