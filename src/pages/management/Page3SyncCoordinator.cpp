#include "pages/management/Page3SyncCoordinator.h"

#include "analysis/FolderAnalysisOperations.h"
#include "core/StandardizedPath.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/FileLocation.h"
#include "model/MediaFolderEventBus.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

Page3SyncCoordinator::Page3SyncCoordinator(Services services) : m_services(services) {}

namespace {

QString folderURLOf(MediaFoldersManager &folders, const QUuid &id)
{
    for (const MediaFolder &folder : folders.folders()) {
        if (folder.id == id)
            return folder.resolvedURL.value_or(folder.lastKnownPath.value_or(QString()));
    }
    return {};
}

// Takes the paths out of the folder analyses; each folder that held one joins `changed`.
QList<FileDuplicationTracker::LocationRemoval>
removeFromFolderAnalyses(FolderAnalysisOperations &analyses, const QStringList &paths, QSet<QUuid> &changed)
{
    QList<FileDuplicationTracker::LocationRemoval> gone;
    const QHash<QString, RemoveResult> removed = analyses.fileEdits().removeFile(paths);
    for (auto it = removed.constBegin(); it != removed.constEnd(); ++it) {
        if (const auto *r = std::get_if<FileRemoved>(&it.value())) {
            changed.insert(r->folderId);
            gone.append({r->removedFile.name, r->removedFile.sizeBytes, standardizedPath(r->removedFile.url)});
        }
    }
    return gone;
}

// A new copy that is a file (through a link too), with its name and size.
struct ArrivedFile {
    QString path;
    FileIdentity identity;
};
struct ReadArrivals {
    QList<FolderFileEdits::Arrival> tree; // for the folders' trees
    QList<ArrivedFile> files;                      // for the duplicate tracker
};

// Reads what the trees and the duplicate tracker need of the new copies; on a worker.
ReadArrivals readArrivals(const FolderAnalysisOperations &analyses, const QStringList &paths)
{
    ReadArrivals read{analyses.fileEdits().readArrivals(paths), {}};
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile())
            read.files.append({path, FileIdentity{info.fileName(), info.size()}});
    }
    return read;
}

} // namespace

QCoro::Task<QSet<QUuid>> Page3SyncCoordinator::placeFiles(QStringList addedFiles, QStringList removedFiles)
{
    QSet<QUuid> changed;
    QList<FileDuplicationTracker::LocationRemoval> gone;
    if (!removedFiles.isEmpty())
        gone = removeFromFolderAnalyses(m_services.folderAnalyses, removedFiles, changed);
    QList<FileDuplicationTracker::IdentifiedLocation> arrived;
    if (!addedFiles.isEmpty()) {
        // The disk is read on a worker: a transfer of thousands of files
        // would otherwise hold the window that long.
        QFuture<ReadArrivals> reading = QtConcurrent::run(
            [&analyses = m_services.folderAnalyses, addedFiles] { return readArrivals(analyses, addedFiles); });
        const ReadArrivals read = co_await reading;
        // The trees' edit raises the registry's revision: the media index
        // the relinking searches is rebuilt with the new copies in it.
        const QHash<QString, AppendResult> appended = m_services.folderAnalyses.fileEdits().appendArrivals(read.tree);
        for (auto it = appended.constBegin(); it != appended.constEnd(); ++it) {
            if (const auto *a = std::get_if<FileAppended>(&it.value()))
                changed.insert(a->folderId);
        }
        // Every new copy is a location of its file, inside a media folder or not.
        for (const ArrivedFile &file : read.files) {
            if (std::optional<FileLocation> location = FileLocation::fromURL(file.path)) {
                location->isAvailable = true;
                arrived.append({file.identity, *location});
            }
        }
    }
    if (!gone.isEmpty())
        co_await m_services.duplicates.removeLocations(gone);
    if (!arrived.isEmpty())
        co_await m_services.duplicates.recordLocations(arrived);
    co_return changed;
}

QStringList Page3SyncCoordinator::announceChangedFolders(const QSet<QUuid> &changed)
{
    QStringList folders;
    for (const QUuid &id : std::as_const(changed)) {
        const QString url = folderURLOf(m_services.mediaFolders, id);
        if (!url.isEmpty())
            folders.append(url);
        emit m_services.page2Events.folderNeedsRefresh(id);
    }
    folders.sort();
    if (!folders.isEmpty())
        emit m_services.page2Events.foldersInvalidated(folders);
    return folders;
}

QCoro::Task<QStringList> Page3SyncCoordinator::syncMovedFiles(QStringList addedFiles, QStringList removedFiles)
{
    const QSet<QUuid> changed = co_await placeFiles(std::move(addedFiles), std::move(removedFiles));
    // A move's journal goes once this answers: the folders' own records of
    // where the files now are must be on the disk by then.
    if (!changed.isEmpty())
        co_await m_services.mediaFolders.savesDone();
    co_return announceChangedFolders(changed);
}

QCoro::Task<> Page3SyncCoordinator::syncDeletedFiles(QStringList deletedFiles, std::optional<QString> libraryURL,
                                                     std::optional<StoredLibraryData> oldRecord,
                                                     std::optional<StoredLibraryData> newRecord)
{
    if (deletedFiles.isEmpty() && !libraryURL)
        co_return;
    QSet<QUuid> changed;
    const QList<FileDuplicationTracker::LocationRemoval> gone =
        removeFromFolderAnalyses(m_services.folderAnalyses, deletedFiles, changed);
    // Snapshots first: they are found through the index's entries of the
    // deleted paths, which the index update below may drop.
    dropSnapshotsReferencing(deletedFiles, libraryURL);
    if (!gone.isEmpty())
        co_await m_services.duplicates.removeLocations(gone);
    if (libraryURL && newRecord) {
        co_await m_services.crossAnalysis.updateIndex(*libraryURL, *newRecord);
    } else {
        QSet<QString> paths;
        for (const QString &path : std::as_const(deletedFiles))
            paths.insert(standardizedPath(path));
        m_services.crossAnalysis.refreshLibrariesReferencing(paths);
    }
    Q_UNUSED(oldRecord);
    announceChangedFolders(changed);
}

void Page3SyncCoordinator::dropSnapshotsReferencing(const QStringList &paths,
                                                    const std::optional<QString> &libraryURL)
{
    QSet<QString> libraries;
    if (libraryURL)
        libraries.insert(*libraryURL);
    for (const QString &path : paths) {
        const std::optional<QList<MediaSourceReference>> references = m_services.crossAnalysis.references(path);
        if (!references)
            continue;
        for (const MediaSourceReference &reference : *references)
            libraries.insert(reference.libraryPath);
    }
    for (const QString &library : std::as_const(libraries)) {
        m_services.page3Snapshots.removeSnapshot(library);
        m_services.relinkSnapshots.removeSnapshot(library);
    }
}

} // namespace rc
