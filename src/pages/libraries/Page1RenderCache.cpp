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

void Page1RenderCache::handleRenderCacheDeleted()
{
    m_services.logEvent(AnalyticsEvent::p1CacheDeleted, {});
    if (!m_parts.shownLibrary.selectedLibrary())
        return;
    const FCPLibraryInfo info = clearingRenderStats(*m_parts.shownLibrary.selectedLibrary());
    m_parts.shownLibrary.setSelectedLibrary(info);
    const QString path = info.url;
    if (std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(path)) {
        record->version = StoredLibraryData::kCurrentVersion;
        record->info = info;
        m_parts.folderStates.copyRecordToFolders(path, *record, true);
        announceStoredRecord(m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus, path, *record);
    }
    m_parts.librarySelection.reanalyzeSelectedLibrary();
}

} // namespace rc
