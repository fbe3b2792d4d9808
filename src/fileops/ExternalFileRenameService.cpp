#include "fileops/ExternalFileRenameService.h"

#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/SameFileIndex.h"
#include "fileops/SymlinkTargetSwap.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/SymbolicLink.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc::ExternalFileRenameService {
namespace {

const QString kExternalFileRenameServiceTag = QStringLiteral("[ExternalRename.migrate]");

// `oldPlace` is made after the file moved: a link leads to the old place by
// its text or through another spelling of the file's folder.
QList<LibraryMigration> collectMigrations(const FCPLibraryStorageManager::Records &records, const SameFileIndex &oldPlace)
{
    QList<LibraryMigration> migrations;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        if (!it->symbolicLinkFiles)
            continue;
        LibraryMigration migration;
        for (const FCPMediaFile &file : *it->symbolicLinkFiles) {
            if (!oldPlace.linkLeadsToAny(file))
                continue;
            migration.affectedFileIds.insert(file.id);
            migration.symlinkPaths.append(file.url);
        }
        if (migration.affectedFileIds.isEmpty())
            continue;
        migration.libraryURL = it.key();
        migration.oldData = *it;
        migrations.append(migration);
    }
    return migrations;
}

} // namespace

QCoro::Task<ExternalRenameResult> renameExternalFile(QString oldPath, QString newName, qint64 sizeBytes,
                                                     Services services)
{
    FCPLibraryStorageManager &store = services.store;
    const DuplicateTrackerHooks &tracker = services.tracker;
    CrossAnalysisService *index = services.index;
    const QString oldLocation = standardizedPath(oldPath);
    const QFileInfo oldInfo(oldLocation);
    const QString newPath = oldInfo.path() + u'/' + newName;
    const QString oldName = oldInfo.fileName();

    ExternalRenameResult result;
    result.path = oldPath;
    if (newName.isEmpty() || newName.contains(u'/') || newName == QStringLiteral(".") || newName == QStringLiteral("..")) {
        result.errorMessage = localized(QStringLiteral("external_rename_conflict"));
        co_return result;
    }
    if (platform::entryExists(newPath)) {
        result.errorMessage = localized(QStringLiteral("external_rename_conflict"));
        co_return result;
    }
    // Every stored library's links follow the file: the store's file is
    // read first when it has not been, and one not read whole hides
    // libraries whose links would lead nowhere after the rename.
    const FCPLibraryStorageManager::Records known = co_await store.allLibraryDataLoaded();
    if (store.lastReadWasIncomplete()) {
        logLine(QStringLiteral("🚫 ") + kExternalFileRenameServiceTag +
                QStringLiteral(" the stored libraries could not all be read: not renamed: ") + oldLocation);
        result.errorMessage = localized(QStringLiteral("external_rename_libraries_unknown"));
        co_return result;
    }
    // The rename's journal before the file moves, with its links as they
    // read now: killed before they all follow, the next start turns them.
    QFuture<void> recovered = FileOperationJournal::whenRecoveryEnds();
    co_await recovered;
    QFuture<std::shared_ptr<FileOperationJournal>> opening =
        QtConcurrent::run([records = known, oldLocation, newPath] {
            JournalEntry entry;
            entry.source = oldLocation;
            entry.destination = newPath;
            for (const LibraryMigration &migration : collectMigrations(records, SameFileIndex({oldLocation})))
                for (const QString &link : migration.symlinkPaths)
                    if (const auto text = platform::symbolicLinkDestination(link))
                        entry.links.append({link, *text});
            return FileOperationJournal::open(QStringLiteral("rename"), {entry});
        });
    const std::shared_ptr<FileOperationJournal> journal = co_await opening;
    if (!journal) {
        result.errorMessage = localized(QStringLiteral("file_operation_journal_failed"));
        co_return result;
    }
    const auto ended = qScopeGuard([journal] {
        journal->markDone(0);
        journal->close();
    });
    // No-replace: a file that appears at the new name meanwhile is not overwritten.
    if (auto moved = platform::moveEntryNoReplace(oldLocation, newPath); !moved) {
        result.errorMessage = moved.error().alreadyExists() ? localized(QStringLiteral("external_rename_conflict"))
                                                            : moved.error().description();
        co_return result;
    }

    const FCPLibraryStorageManager::Records records = store.allLibraryData();
    QFuture<QList<LibraryMigration>> collecting = QtConcurrent::run(
        [records, oldLocation] { return collectMigrations(records, SameFileIndex({oldLocation})); });
    QList<LibraryMigration> migrations = co_await collecting;

    // Every link first; the records follow only once the disk is settled.
    QList<QSet<QString>> swappedPerLibrary;
    QStringList stranded; // links still leading to the old place, where nothing is now
    QHash<QString, QString> previousTarget; // link -> where its record said it led, as an absolute path
    for (const LibraryMigration &migration : migrations) {
        const QStringList links = migration.symlinkPaths;
        // The text each record says its link reads: a link re-pointed on
        // disk since the analysis keeps what it reads now.
        QHash<QString, QString> recordedText;
        for (const FCPMediaFile &file : *migration.oldData.symbolicLinkFiles)
            if (migration.affectedFileIds.contains(file.id)) {
                previousTarget.insert(file.url, resolveSymlinkDestinationPath(*file.symlinkTarget, file.url));
                recordedText.insert(file.url, *file.symlinkTarget);
            }
        QFuture<QPair<QSet<QString>, QStringList>> swapping = QtConcurrent::run([links, recordedText, newPath, oldLocation,
                                                                                 journal] {
            const auto hidden = journal->hiddenNames();
            QSet<QString> swapped;
            QStringList left;
            const SameFileIndex oldPlace({oldLocation});
            for (const QString &link : links) {
                if (rc::swapSymlinkTargetIfUnchanged(link, recordedText.value(link), newPath,
                                                     kExternalFileRenameServiceTag) == SymlinkSwapOutcome::swapped) {
                    swapped.insert(link);
                    continue;
                }
                const auto destination = platform::symbolicLinkDestination(link);
                if (destination && oldPlace.leadsToAny(resolveSymlinkDestinationPath(*destination, link)))
                    left.append(link);
            }
            return qMakePair(swapped, left);
        });
        const auto [swapped, left] = co_await swapping;
        swappedPerLibrary.append(swapped);
        stranded += left;
    }
    const auto brokenByLibrary = [&](const QStringList &links) {
        QHash<QString, QList<QUuid>> broken;
        for (const LibraryMigration &migration : migrations)
            for (const FCPMediaFile &file : *migration.oldData.symbolicLinkFiles)
                if (migration.affectedFileIds.contains(file.id) && links.contains(file.url))
                    broken[migration.libraryURL].append(file.id);
        return broken;
    };

    // A link that could not follow would lead nowhere: the rename is undone
    // (the file goes back, the links that moved go back too) and reported.
    if (!stranded.isEmpty()) {
        if (auto back = platform::moveEntryNoReplace(newPath, oldLocation); back) {
            QStringList notBack;
            for (const QSet<QString> &swapped : swappedPerLibrary)
                for (const QString &link : swapped)
                    if (!rc::swapSymlinkTarget(link, previousTarget.value(link, oldLocation), kExternalFileRenameServiceTag))
                        notBack.append(link);
            // Those that moved and cannot return lead to the new path, now empty.
            result.brokenLinksByLibrary = brokenByLibrary(notBack);
            result.errorMessage = QStringLiteral("link update failed: ") + stranded.join(QStringLiteral(", "));
            co_return result;
        }
        // The file cannot go back: the links that moved lead to it; the
        // others are reported as they are.
        result.brokenLinksByLibrary = brokenByLibrary(stranded);
    }

    for (qsizetype i = 0; i < migrations.size(); ++i) {
        LibraryMigration &migration = migrations[i];
        const QSet<QString> &swapped = swappedPerLibrary[i];
        StoredLibraryData record = migration.oldData;
        record.version = 9;
        QList<FCPMediaFile> files = *record.symbolicLinkFiles;
        for (FCPMediaFile &file : files) {
            if (migration.affectedFileIds.contains(file.id) && swapped.contains(file.url)) {
                file.symlinkTarget = newPath;
                migration.migratedFileIds.insert(file.id);
            }
        }
        record.symbolicLinkFiles = files;
        if (!migration.migratedFileIds.isEmpty()) {
            store.saveLibraryData(migration.libraryURL, record);
            StorageUpdateEvent event;
            event.key = migration.libraryURL;
            event.data = record;
            event.source = StorageUpdateSource::page1Auto;
            emit services.eventBus.storageUpdated(event);
            // The index's rows name the old place until it learns the record.
            if (index)
                co_await index->updateIndex(migration.libraryURL, record);
        }
        result.migrations.append(migration);
    }
    if (!stranded.isEmpty())
        result.errorMessage = QStringLiteral("link update failed: ") + stranded.join(QStringLiteral(", "));
    // The journal goes (at the end) only once the records name the new
    // place on the disk too.
    co_await store.flushPendingPersist();

    if (tracker.removeLocations) {
        QList<DuplicateTrackerHooks::RemovedLocation> removed;
        removed.append(DuplicateTrackerHooks::RemovedLocation{oldName, sizeBytes, oldLocation});
        co_await tracker.removeLocations(removed);
    }
    const std::optional<FileLocation> location = FileLocation::fromURL(newPath);
    if (location && tracker.recordLocations) {
        QList<DuplicateTrackerHooks::RecordedLocation> recorded;
        recorded.append(DuplicateTrackerHooks::RecordedLocation{newName, sizeBytes, *location});
        co_await tracker.recordLocations(recorded);
    }

    result.success = true;
    result.path = newPath;
    co_return result;
}

} // namespace rc::ExternalFileRenameService
