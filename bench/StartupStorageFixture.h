#pragma once

// The stored files of an installation, written with the stores' own writers,
// for the benchmarks that start the restore over them: library records,
// registered media folders with their structures, a metadata cache at its
// memory limit, and the reverse index a previous run saved.

#include "crossindex/CrossAnalysisService.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "crossindex/ReverseIndexPersistence.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"

#include <QFile>

namespace rc::bench {

constexpr int kFilesPerLibrary = 2000;
constexpr int kFolders = 20;

// A library record of `files` media files, half of them links to a drive
// of footage; `path` defaults to a library on a drive of its own.
inline StoredLibraryData libraryRecord(int index, QString path = {}, int files = kFilesPerLibrary)
{
    if (path.isEmpty())
        path = QStringLiteral("/Volumes/Media %1/Projects/Feature %1.fcpbundle").arg(index);
    const QDateTime stamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature %1").arg(index);
    record.info.url = path;
    record.libraryModificationDate = stamp;
    record.storedAt = stamp;
    record.enrichmentVersion = 6;
    QList<FCPMediaFile> originals, links;
    for (int i = 0; i < files; ++i) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("A%1_C%2.mov").arg(index).arg(i, 5, 10, QChar('0'));
        file.url = path + QStringLiteral("/Original Media/") + file.name;
        file.sizeBytes = 1000000000 + i;
        file.size = QStringLiteral("1 GB");
        file.modificationDate = stamp.addSecs(i);
        if (i % 2 == 1) {
            file.isSymlink = true;
            file.symlinkTarget = QStringLiteral("/Volumes/Footage %1/Card %2/").arg(index).arg(i % 40) + file.name;
            links.append(file);
        } else {
            originals.append(file);
        }
    }
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    return record;
}

// A registered media folder of 10 days x 5 cards x 100 clips.
inline MediaFolder mediaFolderRecord(int index)
{
    constexpr int kDays = 10;
    constexpr int kCards = 5;
    constexpr int kClipsPerCard = 100;
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    folder.resolvedURL = QStringLiteral("/Volumes/Footage %1/Shoot").arg(index);
    folder.lastKnownPath = folder.resolvedURL;
    folder.bookmarkData = QByteArray(200, 'b');
    folder.loadState = FolderLoadState::complete;
    folder.isScanComplete = true;
    const QString root = *folder.resolvedURL;
    for (int d = 0; d < kDays; ++d) {
        MediaSubfolder day;
        day.id = QUuid::createUuid();
        day.name = QStringLiteral("Day %1").arg(d);
        day.url = root + u'/' + day.name;
        for (int c = 0; c < kCards; ++c) {
            MediaSubfolder card;
            card.id = QUuid::createUuid();
            card.name = QStringLiteral("Card %1").arg(c);
            card.url = day.url + u'/' + card.name;
            for (int n = 0; n < kClipsPerCard; ++n) {
                MediaFile file;
                file.id = QUuid::createUuid();
                file.name = QStringLiteral("C%1.mov").arg(n, 4, 10, QLatin1Char('0'));
                file.url = card.url + u'/' + file.name;
                file.relativePath = file.url.mid(root.size() + 1);
                file.sizeBytes = 104857600 + n;
                file.size = QStringLiteral("100 MB");
                card.files.append(file);
            }
            day.subfolders.append(card);
        }
        folder.subfolders.append(day);
    }
    folder.recalculateCachedCounts();
    folder.scannedFileCount = folder.cachedTotalFileCount;
    return folder;
}

// The index file a previous run saved for these libraries.
inline bool writeSavedIndex(const FCPLibraryStorageManager::Records &records)
{
    const ReverseIndexData index = ReverseIndexBuilder::build(records);
    const auto bytes = ReverseIndexPersistence::encode(
        {index.primaryIndex(), index.stableKeyIndex(), index.indexedLibraries(), QDateTime::currentDateTimeUtc()});
    QFile file(storageFileURL(QString::fromLatin1(CrossAnalysisService::kIndexFileName)));
    return bytes && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size();
}

inline bool writeLibraries(const FCPLibraryStorageManager::Records &records)
{
    P2RestartProfiler profiler(Clock::system());
    FCPLibraryStorageManager libraries(Clock::system(), profiler);
    return libraries.writeToDisk(records);
}

// The registered media folders with their structures.
inline void writeFolders()
{
    MediaFoldersManager &registry = MediaFoldersManager::shared();
    QList<MediaFolder> folders;
    for (int f = 0; f < kFolders; ++f)
        folders.append(mediaFolderRecord(f));
    registry.setFolders(folders);
    for (const MediaFolder &folder : std::as_const(folders))
        MediaFolderStructureStorageManager::shared().save(folder.id,
                                                          makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc()));
    registry.flushAtTermination();
    registry.waitForPendingWrites();
    MediaFolderStructureStorageManager::shared().waitForPendingWrites();
}

// The metadata cache at its memory limit.
inline void writeMetadata()
{
    GlobalFileMetadataCache metadata(Clock::system());
    for (int i = 0; i < GlobalFileMetadataCache::maxMemoryEntries; ++i)
        metadata.storeMetadata(QStringLiteral("/Volumes/Footage 0/Shoot/clip%1.mov").arg(i), 1000 + i,
                               QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC), std::nullopt);
    metadata.flushOnTerminate();
}

inline void writeFoldersAndMetadata()
{
    writeFolders();
    writeMetadata();
}

} // namespace rc::bench
