#include "library/FCPLibraryCaches.h"

#include "library/CacheFolders.h"
#include "library/FCPLibrarySettings.h"
#include "platform/EntryRemoval.h"

namespace rc::FCPLibraryAnalyzer {

std::expected<void, CacheDeletionError> deleteCache(CacheType type, const QString &libraryPath)
{
    // The folders the statistics measure, so the card never offers bytes
    // that this leaves behind.
    for (const CacheFolder &folder : cacheFolders(type, libraryPath, readLibrarySettings(libraryPath))) {
        const auto emptied = platform::removeFolderContents(folder.path, folder.keptNames);
        if (!emptied) {
            const platform::RemovalFailure &failure = emptied.error();
            return std::unexpected(CacheDeletionError{failure.path, failure.code, qt_error_string(failure.code)});
        }
    }
    return {};
}

} // namespace rc::FCPLibraryAnalyzer
