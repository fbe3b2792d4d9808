#pragma once

#include "platform/FileOperationError.h"

#include <QString>

#include <expected>

namespace rc::platform {

// A file a user can select, opened for reading only when it is a regular
// file. A FIFO without a writer blocks its open and its reads for good, and a
// device may never end a read or act on being opened: such a name is judged
// by stat first and never opened; a regular file is then opened without
// blocking and judged again on the opened descriptor, so that a swap after
// the first look changes nothing. While held, the very same file is reached
// by path() ("/proc/self/fd/N"), for readers that take a path (FFmpeg, Qt's
// player, Exiv2). Move-only; closed when destroyed. Opening may wait on a
// slow drive: on a worker, never on the GUI thread.
class RegularFile
{
public:
    // ENOENT when nothing is there; EISDIR for a folder; ENODEV (reason
    // "not a regular file") for a FIFO, a device or a socket.
    static std::expected<RegularFile, FileOperationError> open(const QString &path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return m_fd; }
    // "/proc/self/fd/N": the opened file itself, whatever its name now leads to.
    QString path() const;

    // Whether an error of open() says the name is no regular file (as
    // opposed to missing or unreadable).
    static bool isNotRegularFile(const FileOperationError &error);

private:
    explicit RegularFile(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace rc::platform
