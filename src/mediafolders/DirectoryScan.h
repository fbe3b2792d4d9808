#pragma once

// The scans of a folder's tree that read the disk on the calling thread
// (never the main thread): the full scan, the incremental rescan against a
// last scan date, and the chunked form that counts, reports every thousandth
// entry and can be cancelled. All apply the entry rules of ScanEntryRules.h
// and return sorted levels.

#include "core/CancellationToken.h"
#include "mediafolders/ScanEntryRules.h"
#include "mediafolders/ScanProgressCounter.h"
#include "platform/EntryIdentity.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace rc {

// A folder as the file system knows it, whatever path leads there: a bind
// mount shows one folder at a second place. The walker's entries carry the
// same (device, inode) pair.
using FolderIdentity = platform::EntryIdentity;
// The identity of the folder at `path` itself (not followed when a link);
// none when it cannot be read.
std::optional<FolderIdentity> folderIdentity(const QString &path);

struct DirectoryScanControls {
    // Counts entries (every file entry and every folder descended into) and
    // unreadable directories; none: nothing is counted.
    ScanProgressCounter *counter = nullptr;
    CancellationToken token = CancellationToken::none();
    // Called on the scanning thread with each thousandth count.
    std::function<void(qint64 count)> onThousand;
    // Incremental: entries last modified before this date are left out (a
    // folder's subtree with it), and a folder that cannot be listed is
    // scanned in full instead.
    std::optional<QDateTime> changedSince;
    // Set to true when `directory` itself could not be listed.
    bool *topListingFailed = nullptr;
    // The folders enclosing `directory` in the walk that reached it: one of
    // them seen again below is a loop, and is not entered.
    QList<FolderIdentity> enclosing;
    // The identity of `directory` itself when the caller has it from the
    // listing above (saves a stat per folder); else it is read.
    std::optional<FolderIdentity> identity;
    // walkFolderTreeInParallel only: each top-level subfolder, with its
    // whole subtree, as soon as it is walked, on the worker that walked it,
    // in any order; `index` is its place among the `count` of them in tree
    // order (the workers take them in that order). Its value is the one the
    // result holds.
    std::function<void(qsizetype index, qsizetype count, const MediaSubfolder &subfolder)> onTopSubfolder;
};

// One directory's own entries, read without descending: its media files and
// the folders to descend into (with their dates), counted and filtered as
// the walk does. Failed: the directory could not be listed, or its listing
// failed part way (one error counted, no line logged).
struct ListedLevel {
    struct Pending {
        QString path;
        QString name;
        std::optional<QDateTime> modified;
        std::optional<QDateTime> created;
        FolderIdentity identity;
    };
    // The listed directory itself, when it could be read.
    std::optional<FolderIdentity> identity;
    bool failed = false;
    int error = 0;
    QList<MediaFile> files;
    QList<Pending> pending;
};
ListedLevel listFolderLevel(const QString &directory, const QString &root, const DirectoryScanControls &controls);

// The walk behind the forms below. A directory that cannot be listed, or
// whose listing fails part way, counts one error and gives empty lists (the
// full scan) or its full scan (the incremental one); the walk goes on. A
// cancelled walk stops at the next entry and returns what it has. Folders
// seen again through a bind mount (the same device and inode as one above)
// are not entered twice.
ScanResult walkFolderTree(const QString &directory, const QString &root, const DirectoryScanControls &controls);

// The walk with the folders of the top level walked side by side by a few
// threads (folderWalkThreads(), the calling worker among them), each
// folder's subtree by one of them: the same tree as walkFolderTree with the
// same controls (a full walk or a rescan's), in a fraction of the time on a
// disk that serves several readers at once. Blocks the calling worker until
// all are done.
ScanResult walkFolderTreeInParallel(const QString &directory, const QString &root,
                                    const DirectoryScanControls &controls);
// How many threads walkFolderTreeInParallel walks on, the calling one
// included.
int folderWalkThreads();

// The full synchronous scan of `directory`, file paths made relative to
// `root` (the folder's own path for a scan from its top). A directory that
// cannot be listed gives empty lists and the line "디렉토리 스캔 실패: ...".
ScanResult scanDirectory(const QString &directory, const QString &root);

// Only what changed since `lastScanDate` (entries dated at it included), with
// the changed parts below changed folders; the caller lays it over the tree
// restored from the folder's stored structure. When the folder cannot be
// listed: "⚠️ 증분 스캔 실패 (Fallback 진행): ..." and the full scan.
ScanResult incrementalScanWithFallback(const QString &directory, const QString &root, const QDateTime &lastScanDate);

// The same rescan of a folder on a local volume, its changed folders of the
// top level walked side by side (walkFolderTreeInParallel): the same result,
// lines and fallback, a fraction of the time for a large folder. A network
// volume's rescan keeps to one listing at a time outside the NAS permits.
// Blocks the calling worker.
ScanResult incrementalScanSideBySide(const QString &directory, const QString &root, const QDateTime &lastScanDate);

// The text of an errno as the scans log it.
QString scanErrorText(int error);

} // namespace rc
