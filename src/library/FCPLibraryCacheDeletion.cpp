#include "library/FCPLibraryCaches.h"

#include "library/CacheFolders.h"
#include "library/FCPLibrarySettings.h"
#include "platform/EntryRemoval.h"

namespace rc::FCPLibraryAnalyzer {

std::expected<void, CacheDeletionError> deleteCache(CacheType type, const QString &libraryPath)
{
    // The folders the statistics measure, so the card never offers bytes
    // that this leaves behind. Each is opened again from its root down, one
    // folder by name at a time and never through a link, so an event folder
    // swapped for a link after the walk found its cache folder leads the
    // removal nowhere.
    for (const CacheFolder &folder : cacheFolders(type, libraryPath, readLibrarySettings(libraryPath))) {
        const auto emptied =
            platform::removeFolderContents(folder.root, folder.path.mid(folder.root.size() + 1), folder.keptNames);
        if (!emptied) {
            const platform::RemovalFailure &failure = emptied.error();
            return std::unexpected(CacheDeletionError{failure.path, failure.code, qt_error_string(failure.code)});
        }
    }
    return {};
}

} // namespace rc::FCPLibraryAnalyzer
