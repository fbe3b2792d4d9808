#include "usage/LibraryRecordFollowUp.h"

#include "crossindex/CrossAnalysisService.h"
#include "model/MediaFolderEventBus.h"
#include "usage/MediaFilePlacement.h"

namespace rc {

LibraryRecordFollowUp::LibraryRecordFollowUp(Services services) : m_services(services) {}

QCoro::Task<QStringList> LibraryRecordFollowUp::follow(QString libraryURL, StoredLibraryData record,
                                                       std::optional<StoredLibraryData> previous,
                                                       QStringList addedFiles, QStringList removedFiles)
{
    QSet<QUuid> changed;
    if (!addedFiles.isEmpty() || !removedFiles.isEmpty())
        changed = co_await m_services.placement.placeFiles(std::move(addedFiles), std::move(removedFiles));
    co_await m_services.crossAnalysis.updateIndex(libraryURL, record);
    // Only now do the trees hold the new copies and the index the library's
    // new links: the folders' analyses (which library uses which of their
    // files) are made again from both. Made before, a folder that just got
    // a used file would still say no library uses it.
    const QList<AffectedFolder> affected =
        co_await m_services.crossAnalysis.updateAffectedFolders(libraryURL, record, std::move(previous));
    QStringList folders = m_services.placement.announceChangedFolders(changed);
    QStringList reanalysed;
    for (const AffectedFolder &folder : affected)
        if (!folders.contains(folder.folderURL) && !reanalysed.contains(folder.folderURL))
            reanalysed.append(folder.folderURL);
    if (!reanalysed.isEmpty()) {
        emit m_services.page2Events.foldersInvalidated(reanalysed);
        folders.append(reanalysed);
        folders.sort();
    }
    co_return folders;
}

} // namespace rc
