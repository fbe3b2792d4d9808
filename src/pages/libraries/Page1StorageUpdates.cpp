#include "pages/libraries/Page1StorageUpdates.h"

#include "core/LatestPerKey.h"
#include "core/Throttler.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "storage/LibraryEventBus.h"

namespace rc {

Page1StorageUpdates::Page1StorageUpdates(LibraryEventBus &eventBus, Clock &clock, Parts parts, QObject *parent)
    : QObject(parent),
      m_parts(parts),
      m_storageUpdateThrottle(std::make_unique<Throttler>(kEventThrottle, [this] { deliverStorageUpdates(); }, clock))
{
    connect(&eventBus, &LibraryEventBus::storageUpdated, this, [this](const StorageUpdateEvent &event) {
        // Only the latest record of each library counts; the order of first
        // arrival is kept so that the shown library is painted last when it
        // came last.
        m_pendingStorageUpdates.keep(event);
        m_storageUpdateThrottle->trigger();
    });
}

Page1StorageUpdates::~Page1StorageUpdates() = default;

void Page1StorageUpdates::handleStorageUpdate(const StorageUpdateEvent &event)
{
    m_parts.folderStates.copyRecordToFolders(event.key, event.data, false);

    Page1ShownLibrary &shown = m_parts.shownLibrary;
    const bool isShown = (shown.selectedFileURL() && *shown.selectedFileURL() == event.key)
                         || (shown.selectedLibrary() && shown.selectedLibrary()->url == event.key);
    if (!isShown)
        return;
    const StoredLibraryData &record = event.data;
    shown.setSelectedLibrary(record.info);
    shown.applyOriginalFiles(record.originalFiles.value_or(QList<FCPMediaFile>()));
    shown.applySymlinkedFiles(record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()));
    m_parts.linkMarks.setValidSymlinkCount(record.validSymlinkCount);
    Page1FileSelection &selection = m_parts.fileSelection;
    if (selection.selectedMediaFile()) {
        const QUuid id = selection.selectedMediaFile()->id;
        const auto hasId = [&](const FCPMediaFile &file) { return file.id == id; };
        if (std::none_of(shown.originalFiles().cbegin(), shown.originalFiles().cend(), hasId)
            && std::none_of(shown.symlinkedFiles().cbegin(), shown.symlinkedFiles().cend(), hasId))
            selection.setSelectedMediaFile(std::nullopt);
    }
    // The selection is a few rows: each link is looked up in it rather than
    // every link's id gathered into a set.
    if (!selection.selectedSymlinkFileIds().isEmpty()) {
        QSet<QUuid> kept;
        for (const FCPMediaFile &file : shown.symlinkedFiles()) {
            if (selection.selectedSymlinkFileIds().contains(file.id))
                kept.insert(file.id);
        }
        if (kept != selection.selectedSymlinkFileIds())
            selection.setSelectedSymlinkFileIds(std::move(kept));
    }
    m_parts.manageMedia.clearAutoRelinkCachedLibraryPath();
}

void Page1StorageUpdates::deliverStorageUpdates()
{
    const QList<StorageUpdateEvent> events = m_pendingStorageUpdates.take();
    for (const StorageUpdateEvent &event : events)
        handleStorageUpdate(event);
}

} // namespace rc
