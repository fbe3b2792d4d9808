#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <sys/types.h>

#include <functional>

namespace rc::platform {

// The calls under every AtomicFile, so that a test can make the disk fill up
// or cut writes short. An empty member means the OS's own call. A file takes
// the calls in force when it is opened.
struct FileWriteCalls {
    std::function<ssize_t(int fd, const void *data, size_t size)> write;
    std::function<int(int fd)> fsync;
};
void setFileWriteCallsForTesting(FileWriteCalls calls);

// Whether commit() syncs the folder after its rename. A writer that places
// many files in one folder syncs it once after the last (syncFolder), before
// anything names them: one sync where each file would cost its own.
enum class FolderSync { now, byCaller };

// Makes the renames into `folder` last through a power cut; false (errno
// set) when the folder cannot be opened or synced. Its sync goes through the
// fsync of the calls in force.
bool syncFolder(const QString &folder);
// The same for a folder held open: fsync of the descriptor, through the
// calls in force. 0, or the errno.
int syncFolderDescriptor(int fd);

// A file replaced whole, or not at all. The text goes into a new temporary
// file beside the target ("<name>.tmp-<pid>-<n>", created with O_EXCL so it
// is never someone else's file); commit() writes out what is buffered,
// fsyncs, closes and renames it over the target, then syncs the folder.
//
// Every call's result is checked: a write the OS takes only in part goes on
// with the rest, and a write that fails (ENOSPC, EFBIG under a file-size
// limit, EIO, a read-only file system), a failed fsync or close all make the
// file fail for good. A failed file never reaches the target: commit() gives
// false, the temporary file is removed and the old file stays as it was.
// errorString() then names the step, the file and the OS's reason
// (strerror: "No space left on device", "File too large", ...).
//
// Writes are gathered in a buffer of its own (small pieces such as the
// commas between records cost no call each) and passed on in large ones.
// Write-only and sequential; not thread-safe (one writer thread at a time).
class AtomicFile final : public QIODevice
{
public:
    explicit AtomicFile(QString path);
    ~AtomicFile() override; // an uncommitted file is cancelled
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    const QString &path() const { return m_path; }

    // Creates the temporary file; only QIODevice::WriteOnly is accepted.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }

    // Makes the written text the file at path(); false leaves the old one.
    bool commit(FolderSync folderSync = FolderSync::now);
    // Drops what was written: the temporary file goes, the old file stays.
    void cancel();

    // The OS's code of the failure (0 while nothing failed).
    int failureCode() const { return m_errno; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool fail(const QString &step, int code);
    bool flushBuffer();
    bool writeAll(const char *data, qint64 size);
    void removeTemporary();

    QString m_path;
    QString m_temporaryPath;
    int m_fd = -1;
    int m_errno = 0;
    FileWriteCalls m_calls;
    QByteArray m_buffer;
    qint64 m_sinceWriteback = 0;
};

// The temporaries of writes whose process was killed before their commit:
// the files in `folder` (not below it) named "<name>.tmp-<pid>-<n>" as
// AtomicFile names them, of a process that no longer runs, are removed; with
// `onlyOf` given, only those of the file of that name. Nothing else goes: no
// other name, no link or folder so named, no temporary of this process or of
// one still running (a write under way). Gives how many were removed.
int removeStaleTemporaries(const QString &folder, const QString &onlyOf = {});

} // namespace rc::platform
