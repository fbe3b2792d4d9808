#pragma once

#include "storage/StoredLibraryData.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class AutoRelinkSnapshotStorageManager;
class CrossAnalysisService;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class FileDuplicationTracker;
class GlobalFileMetadataCache;
class Page1ManageMedia;
class Page3SnapshotStorageManager;

// What the program keeps derived from one library besides its record: page
// 3's and the manage-media window's snapshots, the duplicate tracker's
// locations under it, the metadata cache's entries, its place in the
// cross-library index and its entry in the cross-library store. Page 1
// drops them before a reanalysis and when a library is removed, and queues
// the library's sync after its record changed. GUI thread; a purge runs to
// its end on the services even when the page goes.
class Page1LibraryCaches : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FCPLibraryStorageManager &libraryStore;
        FileDuplicationTracker &duplicates;
        GlobalFileMetadataCache &metadataCache;
        CrossAnalysisService &crossAnalysis;
        CrossStoreDirtyQueue &dirtyQueue;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
    };

    Page1LibraryCaches(Services services, Page1ManageMedia &manageMedia, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1LibraryCaches)

    // Removes the library's two snapshots and, with `removeStoredData`, its
    // record (the manage-media window's model then no longer counts as
    // prepared for it).
    void discardLibrarySnapshots(const QString &libraryPath, bool removeStoredData);
    // The purge of the library's knowledge, started from the event loop.
    void purgeRemovedLibraryCaches(const QString &libraryPath, std::optional<StoredLibraryData> record);
    // The tracker's locations under the library, the metadata cache's
    // entries, the index's and then the cross-library store's.
    QCoro::Task<> purgeLibraryCacheEntries(QString libraryPath, std::optional<StoredLibraryData> record);
    // Queues the library's sync to the cross-library store.
    void requestCrossStoreLibrarySync(const QString &libraryPath);

private:
    Services m_services;
    Page1ManageMedia &m_manageMedia;
};

} // namespace rc
