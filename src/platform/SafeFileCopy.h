#pragma once

#include "platform/EntryIdentity.h"
#include "platform/FileOperationError.h"
#include "platform/HeldFolder.h"

#include <QString>

#include <ctime>
#include <expected>
#include <functional>

namespace rc::platform {

struct FileCopyOptions {
    // Replace an entry already at the destination. Even then the old
    // destination stays whole until the new copy is complete and on disk:
    // the copy is written under a temporary name beside it and renamed over
    // it only at the end.
    bool replaceExisting = false;
    // Asked before every chunk, and once more before the rename into place,
    // on the copying thread; true stops the copy with ECANCELED and leaves no
    // file of it behind.
    std::function<bool()> isCancelled;
    // The bytes copied so far, after every chunk, on the copying thread.
    std::function<void(qint64 bytesCopied)> onBytesCopied;
    // Bytes per chunk: the granularity of progress and cancellation.
    qint64 chunkBytes = qint64(8) << 20;
    // Writeback of the copy is started each time this many bytes have been
    // written, so that the disk writes while the copy still reads and the
    // final fsync waits only for the tail.
    qint64 writebackBytes = qint64(32) << 20;
    // The destination's folder, judged and held by the run: the copy is made,
    // renamed and synced in it by its descriptor, whatever its path leads to
    // by then. The destination must lie directly in it (by the held path).
    // None: the destination's folder, opened by its path when the copy starts.
    std::shared_ptr<const HeldFolder> folder;
};

// A copy whose data is complete under its temporary name beside the
// destination and on its way to the disk, but neither synced nor in place:
// the caller may start the next file's copy before placing this one. Gone
// without being placed, it removes its temporary file.
class PendingFileCopy
{
public:
    PendingFileCopy(PendingFileCopy &&other) noexcept;
    PendingFileCopy &operator=(PendingFileCopy &&other) noexcept;
    PendingFileCopy(const PendingFileCopy &) = delete;
    PendingFileCopy &operator=(const PendingFileCopy &) = delete;
    ~PendingFileCopy();

    // The source as it was opened: the version whose bytes were copied,
    // whatever stands at its path by now.
    const FileVersion &sourceVersion() const { return m_sourceVersion; }
    qint64 bytesCopied() const { return m_bytesCopied; }
    const QString &destination() const { return m_destination; }

    // Waits until every byte is on the disk (fsync), gives the copy the
    // source's times, closes it with the close's error checked, and then,
    // unless `isCancelled` answers true, renames it to its destination in
    // the folder it was made in (by that folder's descriptor): without
    // replacement by renameat2(RENAME_NOREPLACE), so a destination that
    // appeared meanwhile is refused; with replacement by renameat(2), which
    // swaps the old file for the new one in one step. The folder's
    // descriptor is synced after the rename (through the fsync of the calls
    // in force, platform AtomicFile) so that the name is as durable as the
    // data. Without a folder held for the run, a destination folder moved
    // away from its path meanwhile takes nothing (ENOENT): the caller's
    // later steps go by that path. On failure the temporary file goes and
    // the destination is as it was.
    std::expected<void, FileOperationError> place(bool replaceExisting, const std::function<bool()> &isCancelled = {});

    // Gives the copy up: its temporary goes now, not when the last owner
    // lets go of it. Nothing after a successful place.
    void discard() { abandon(); }

private:
    friend std::expected<PendingFileCopy, FileOperationError> startFileCopy(const QString &, const QString &,
                                                                             const FileCopyOptions &);
    PendingFileCopy() = default;
    void abandon();
    void closeFolder();

    int m_fd = -1;
    // The folder the temporary was made in, held open: it is renamed and
    // removed there by name, whatever the folder's path leads to meanwhile.
    int m_folderFd = -1;
    QByteArray m_temporary; // its name in that folder
    QByteArray m_liveKey;
    QString m_destination;
    QString m_name; // the destination's name in that folder
    bool m_folderHeld = false; // the run's held folder, not the destination's own
    FileVersion m_sourceVersion;
    qint64 m_bytesCopied = 0;
    struct timespec m_times[2] = {};
};

// Copies the data of the regular file at `source` into a temporary name
// beside `destination` (hiddenNameBeside's form, role "partial"), never following a
// symbolic link at either end (O_NOFOLLOW on the source, O_EXCL on the
// temporary), in chunks: by copy_file_range(2) when both lie on one file
// system (a reflink where the file system has them), by large aligned
// buffers otherwise. Writeback starts every `writebackBytes`, and the amount
// written but not yet on the disk stays bounded. The temporary is locked
// (flock) while it lives, so that removeStalePartialCopies can tell it from
// one left by a killed process.
//
// Refused before anything is written: a source that is not a regular file
// (a link, a folder), an existing destination without replacement (EEXIST),
// a destination that is the source itself by device and inode (another
// spelling, letter case, a hard link or a link to it; EINVAL), and a folder
// at the destination (EISDIR). Asks the fault seam as a copy before each
// step (FaultStep open, chunk, writeback, sync, close, place; the path is
// the destination).
std::expected<PendingFileCopy, FileOperationError> startFileCopy(const QString &source, const QString &destination,
                                                                 const FileCopyOptions &options = {});

// Removes from `folder` the temporary files of copies that no longer run:
// names of this program's own pattern (".<name>.rc-partial-[<token>-]<hex>";
// with `token`, only that run's), regular files of this user, neither
// written by a copy of this process nor locked by a copy of another. Nothing
// else is touched. Returns how many went.
int removeStalePartialCopies(const QString &folder, const QString &token = {});
// The same in a folder held open.
int removeStalePartialCopies(const HeldFolder &folder, const QString &token = {});

} // namespace rc::platform
