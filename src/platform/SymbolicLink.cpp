#include "platform/SymbolicLink.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace rc::platform {

bool isSymbolicLink(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISLNK(info.st_mode);
}

std::optional<QString> symbolicLinkDestination(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::nullopt;
    // st_size is the destination's length, but it may change between the two
    // calls (or read 0 on some file systems): grow until readlink leaves room.
    std::size_t capacity = info.st_size > 0 ? std::size_t(info.st_size) + 1 : 256;
    for (;;) {
        std::vector<char> buffer(capacity);
        const ssize_t length = ::readlink(encoded.constData(), buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        if (std::size_t(length) < buffer.size())
            return QFile::decodeName(QByteArray(buffer.data(), qsizetype(length)));
        if (capacity > (1u << 20))
            return std::nullopt;
        capacity *= 2;
    }
}

} // namespace rc::platform
