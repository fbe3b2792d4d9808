#pragma once

#include "model/MediaFolder.h"
#include "platform/DirectoryWalker.h"

#include <QDateTime>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// What the folder analysis asks of the scanning of one folder: an
// incremental rescan since a date, the merges of a saved tree with what the
// rescan found, and the record of one new file. The scanning subsystem
// implements it; these defaults find no change on disk, merge by path and
// build records from the file's own attributes.
class FolderTreeRescan
{
public:
    virtual ~FolderTreeRescan() = default;

    struct Changes {
        QList<MediaSubfolder> subfolders; // changed since the date, descended into
        QList<MediaFile> files;           // changed files directly in the directory
    };
    virtual QCoro::Task<Changes> incrementalScanWithFallback(QString directory, QString root, QDateTime since)
    {
        Q_UNUSED(directory);
        Q_UNUSED(root);
        Q_UNUSED(since);
        co_return Changes{};
    }
    // A changed entry replaces the saved one of its path (subfolders merged
    // recursively), new ones are added; with prune, entries gone from disk
    // or turned into links are dropped.
    virtual QList<MediaSubfolder> restoreSubfolderTree(const QList<MediaSubfolder> &saved,
                                                       const QList<MediaSubfolder> &changed, bool prune);
    virtual QList<MediaFile> mergeCachedFilesWithDisk(const QList<MediaFile> &saved, const QList<MediaFile> &changed,
                                                      bool prune);
    // What a new file's record needs from the disk: its type, read without
    // following a link, and its size and dates. Called on a worker, so that
    // the main thread never waits on the disk for files arriving in a
    // folder: an implementation keeps no state.
    virtual platform::DirEntry readNewFile(const QString &path) const;
    // The record of a media file from what was read of it, without touching
    // the disk (none for other extensions and for links).
    virtual std::optional<MediaFile> makeMediaFile(const platform::DirEntry &read, const QString &root);
    std::optional<MediaFile> makeMediaFile(const QString &path, const QString &root)
    {
        return makeMediaFile(readNewFile(path), root);
    }
};

} // namespace rc
