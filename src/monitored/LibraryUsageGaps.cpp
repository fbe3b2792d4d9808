#include "monitored/LibraryUsageGaps.h"

#include "monitored/MonitoredFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"

namespace rc {

UsageGaps libraryUsageGaps(const MonitoredFoldersManager &folders, FCPLibraryStorageManager &store)
{
    UsageGaps gaps;
    for (const MonitoredFolder &folder : folders.folders()) {
        if (!folders.isListed(folder.id)) {
            const std::optional<platform::FileOperationError> error = folders.listingError(folder.id);
            gaps.append({UsageGap::Kind::folderUnread, folder.displayPath(), error ? error->reasonText() : QString()});
            continue;
        }
        for (const QString &library : folders.folderLibraries().value(folder.id))
            if (!store.libraryData(library))
                gaps.append({UsageGap::Kind::libraryNotAnalysed, library, {}});
    }
    return gaps;
}

} // namespace rc
