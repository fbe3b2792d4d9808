#pragma once

#include "storage/StoredLibraryData.h"
#include "usage/MediaFilePlacement.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class CrossAnalysisService;
class FileDuplicationTracker;
class FolderAnalysisOperations;
class MediaFoldersManager;
class LibraryEventBus;
class MediaFolderEventBus;
class Page3SnapshotStorageManager;
class AutoRelinkSnapshotStorageManager;

// Keeps the media-folder trees, the folder analyses, the duplicate tracker,
// the cross-library index and the page snapshots in step after files came
// to new places (a transfer, an embed) or left their folders (a deletion).
// A library record's follow-up places its files through it. Main thread.
// The process's is made by the wiring (applicationPage3Sync()), over the
// shared stores.
class Page3SyncCoordinator : public MediaFilePlacement
{
public:
    struct Services {
        MediaFoldersManager &mediaFolders;
        // The folders' trees and analyses, file by file.
        FolderAnalysisOperations &folderAnalyses;
        FileDuplicationTracker &duplicates;
        CrossAnalysisService &crossAnalysis;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        LibraryEventBus &page1Events;
        MediaFolderEventBus &page2Events;
    };

    explicit Page3SyncCoordinator(Services services);
    Q_DISABLE_COPY(Page3SyncCoordinator)

    QCoro::Task<QSet<QUuid>> placeFiles(QStringList addedFiles, QStringList removedFiles) override;
    QStringList announceChangedFolders(const QSet<QUuid> &changed) override;

    // After files left their folders; the library and its records are
    // given when a library's change caused it.
    QCoro::Task<> syncDeletedFiles(QStringList deletedFiles, std::optional<QString> libraryURL = std::nullopt,
                                   std::optional<StoredLibraryData> oldRecord = std::nullopt,
                                   std::optional<StoredLibraryData> newRecord = std::nullopt);

    // After files came to new places and left others with no library's
    // record changing (a copy or a move between external folders that no
    // stored library links to): the trees and the duplicates. Answers the
    // media folders it changed, once their list and trees are on the disk.
    QCoro::Task<QStringList> syncMovedFiles(QStringList addedFiles, QStringList removedFiles);

private:
    // Drops the page snapshots of the libraries whose records name `paths`.
    void dropSnapshotsReferencing(const QStringList &paths, const std::optional<QString> &libraryURL);

    Services m_services;
};

} // namespace rc
