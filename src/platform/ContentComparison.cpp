#include "platform/ContentComparison.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

struct Opened {
    int fd = -1;
    struct stat info {};
    ~Opened()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class Open { regular, notRegular, unreadable };

// Opens the regular file at `path` for reading.
Open openRegular(const QString &path, Opened &opened)
{
    opened.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened.fd < 0)
        return errno == ELOOP ? Open::notRegular : Open::unreadable;
    if (::fstat(opened.fd, &opened.info) != 0)
        return Open::unreadable;
    if (!S_ISREG(opened.info.st_mode))
        return Open::notRegular;
    (void)::posix_fadvise(opened.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return Open::regular;
}

// Fills `buffer` with up to `size` bytes; the count read, -1 on an error.
ssize_t readFully(int fd, char *buffer, size_t size)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(fd, buffer + filled, size - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += size_t(n);
    }
    return ssize_t(filled);
}

} // namespace

std::optional<bool> sameContent(const QString &a, const QString &b)
{
    Opened first, second;
    const Open one = openRegular(a, first);
    const Open other = openRegular(b, second);
    // A special file or a link is not the regular file the caller meant.
    if (one == Open::notRegular || other == Open::notRegular)
        return false;
    if (one != Open::regular || other != Open::regular)
        return std::nullopt;
    if (first.info.st_dev == second.info.st_dev && first.info.st_ino == second.info.st_ino)
        return true;
    if (first.info.st_size != second.info.st_size)
        return false;
    constexpr size_t kChunk = size_t(1) << 20;
    const auto left = std::make_unique<char[]>(kChunk);
    const auto right = std::make_unique<char[]>(kChunk);
    for (;;) {
        const ssize_t n = readFully(first.fd, left.get(), kChunk);
        const ssize_t m = readFully(second.fd, right.get(), kChunk);
        if (n < 0 || m < 0)
            return std::nullopt;
        if (n != m || std::memcmp(left.get(), right.get(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return true;
    }
}

} // namespace rc::platform
