#include "monitored/LibraryUsageGaps.h"

#include "monitored/MonitoredFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"

namespace rc {

UsageGaps libraryUsageGaps(const MonitoredFoldersManager &folders, FCPLibraryStorageManager &store)
{
    UsageGaps gaps;
    for (const MonitoredFolder &folder : folders.folders()) {
        if (!folders.isListed(folder.id)) {
            // A first listing under way has failed at nothing yet: saying
            // "could not be read" of it would tell of a fault there is none of.
            const std::optional<platform::FileOperationError> error = folders.listingError(folder.id);
            if (!error && folders.isScanningLibraries(folder.id))
                gaps.append({UsageGap::Kind::folderBeingRead, folder.displayPath(), {}});
            else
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
