#include "wiring/ScanningTreeRescan.h"

#include "mediafolders/CachedTreeMerge.h"
#include "mediafolders/DirectoryScan.h"
#include "mediafolders/ScanEntryRules.h"
#include "platform/DirectoryWalker.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

QCoro::Task<FolderTreeRescan::Changes> ScanningTreeRescan::incrementalScanWithFallback(QString directory,
                                                                                       QString root,
                                                                                       QDateTime since)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QFuture<ScanResult> scanning = QtConcurrent::run([directory, root, since] {
        return rc::incrementalScanWithFallback(directory, root, since);
    });
    const ScanResult scanned = co_await scanning;
    co_return Changes{scanned.subfolders, scanned.files};
}

QList<MediaSubfolder> ScanningTreeRescan::restoreSubfolderTree(const QList<MediaSubfolder> &saved,
                                                               const QList<MediaSubfolder> &changed, bool prune)
{
    if (!prune)
        return FolderTreeRescan::restoreSubfolderTree(saved, changed, false);
    return rc::restoreSubfolderTree(saved, changed);
}

QList<MediaFile> ScanningTreeRescan::mergeCachedFilesWithDisk(const QList<MediaFile> &saved,
                                                              const QList<MediaFile> &changed, bool prune)
{
    if (!prune)
        return FolderTreeRescan::mergeCachedFilesWithDisk(saved, changed, false);
    return rc::mergeCachedFilesWithDisk(saved, changed);
}

platform::DirEntry ScanningTreeRescan::readNewFile(const QString &path) const
{
    platform::DirEntry entry;
    entry.path = path;
    const QFileInfo info(path);
    entry.name = info.fileName();
    // A link (read without following it) is no media file of the folder.
    if (info.isSymLink()) {
        entry.type = platform::DirEntry::Type::symlink;
        return entry;
    }
    if (!info.isFile())
        return entry;
    entry.type = platform::DirEntry::Type::file;
    entry.size = info.size();
    if (const QDateTime modified = info.lastModified(); modified.isValid())
        entry.modifiedMs = modified.toMSecsSinceEpoch();
    if (const QDateTime born = info.birthTime(); born.isValid())
        entry.createdMs = born.toMSecsSinceEpoch();
    return entry;
}

std::optional<MediaFile> ScanningTreeRescan::makeMediaFile(const platform::DirEntry &read, const QString &root)
{
    if (!read.isFile())
        return std::nullopt;
    return rc::makeMediaFile(read, root);
}

} // namespace rc
