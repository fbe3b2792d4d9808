#include "pages/libraries/Page1LibraryCaches.h"

#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"

#include <QPointer>

namespace rc {

Page1LibraryCaches::Page1LibraryCaches(Services services, Page1ManageMedia &manageMedia, QObject *parent)
    : QObject(parent), m_services(services), m_manageMedia(manageMedia)
{
}

void Page1LibraryCaches::discardLibrarySnapshots(const QString &libraryPath, bool removeStoredData)
{
    // Both stores skip the removal themselves during a factory reset.
    m_services.page3Snapshots.removeSnapshot(libraryPath);
    m_services.relinkSnapshots.removeSnapshot(libraryPath);
    if (!removeStoredData)
        return;
    m_services.libraryStore.removeLibraryData(libraryPath);
    if (m_manageMedia.autoRelinkCachedLibraryPath() == libraryPath)
        m_manageMedia.clearAutoRelinkCachedLibraryPath();
}

void Page1LibraryCaches::purgeRemovedLibraryCaches(const QString &libraryPath, std::optional<StoredLibraryData> record)
{
    QPointer<Page1LibraryCaches> self(this);
    QMetaObject::invokeMethod(
        this, [self, libraryPath, record] {
            if (self)
                self->purgeLibraryCacheEntries(libraryPath, record); // detached
        },
        Qt::QueuedConnection);
}

QCoro::Task<> Page1LibraryCaches::purgeLibraryCacheEntries(QString libraryPath, std::optional<StoredLibraryData> record)
{
    // The services outlive the page, so the purge runs to its end even
    // when the page goes.
    FileDuplicationTracker *tracker = &m_services.duplicates;
    GlobalFileMetadataCache *metadata = &m_services.metadataCache;
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    CrossStoreDirtyQueue *dirty = &m_services.dirtyQueue;
    (void)co_await tracker->removeLocationsUnderFolder(libraryPath);
    metadata->invalidateLibrary(libraryPath);
    co_await cross->removeLibrary(libraryPath, record);
    dirty->mark(CrossStoreDirtyQueue::Kind::library, libraryPath, CrossStoreDirtyQueue::Op::remove);
    dirty->notifyDirty();
}

void Page1LibraryCaches::requestCrossStoreLibrarySync(const QString &libraryPath)
{
    markLibraryForSync(m_services.dirtyQueue, libraryPath);
}

} // namespace rc
