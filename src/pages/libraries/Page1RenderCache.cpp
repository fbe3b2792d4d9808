#include "pages/libraries/Page1RenderCache.h"

#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "storage/FCPLibraryStorageManager.h"

namespace rc {

Page1RenderCache::Page1RenderCache(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

FCPLibraryInfo Page1RenderCache::clearingRenderStats(const FCPLibraryInfo &info)
{
    FCPLibraryInfo cleared = info;
    // New ids: the views key their rows by them and must draw them anew.
    cleared.id = QUuid::createUuid();
    for (FCPEvent &event : cleared.events) {
        event.id = QUuid::createUuid();
        event.renderStats = FCPRenderStats{};
    }
    cleared.renderStats = FCPRenderStats{};
    return cleared;
}

void Page1RenderCache::handleRenderCacheDeleted(const QString &libraryPath)
{
    m_services.logEvent(AnalyticsEvent::p1CacheDeleted, {});
    const std::optional<FCPLibraryInfo> &selected = m_parts.shownLibrary.selectedLibrary();
    const bool shown = selected && selected->url == libraryPath;
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(libraryPath);
    if (!shown && !record)
        return;
    const FCPLibraryInfo info = clearingRenderStats(shown ? *selected : record->info);
    if (shown)
        m_parts.shownLibrary.setSelectedLibrary(info);
    if (record) {
        record->version = StoredLibraryData::kCurrentVersion;
        record->info = info;
        m_parts.folderStates.copyRecordToFolders(libraryPath, *record, true);
        announceStoredRecord(m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus, libraryPath,
                             *record);
    }
    if (shown)
        m_parts.librarySelection.reanalyzeSelectedLibrary();
}

} // namespace rc
