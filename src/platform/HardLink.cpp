#include "platform/HardLink.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace rc::platform {

std::expected<void, int> makeHardLink(const QString &existing, const QString &newPath)
{
    if (::linkat(AT_FDCWD, QFile::encodeName(existing).constData(), AT_FDCWD, QFile::encodeName(newPath).constData(),
                 0)
        != 0)
        return std::unexpected(errno);
    return {};
}

} // namespace rc::platform
