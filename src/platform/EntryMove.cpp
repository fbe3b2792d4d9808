#include "platform/EntryMove.h"

#include "platform/FileOperationFaults.h"
#include "platform/HiddenNameScope.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rc::platform {

std::expected<void, FileOperationError> renameNoReplaceUnchecked(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return std::unexpected(fileOperationError(error, error == EEXIST ? to : from));
    // No RENAME_NOREPLACE here (some network and FUSE file systems): a second
    // name refuses an existing destination just as well. Folders cannot be
    // hard-linked; they are refused rather than renamed over something.
    struct stat info {};
    if (::lstat(source.constData(), &info) != 0)
        return std::unexpected(fileOperationError(errno, from));
    if (S_ISDIR(info.st_mode))
        return std::unexpected(fileOperationError(error, from));
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return std::unexpected(fileOperationError(errno, errno == EEXIST ? to : from));
    if (::unlink(source.constData()) != 0) {
        const int unlinkError = errno;
        ::unlink(target.constData());
        return std::unexpected(fileOperationError(unlinkError, from));
    }
    return {};
}

std::expected<void, FileOperationError> renameNoReplaceAt(int fromFolder, const QString &fromName, int toFolder,
                                                          const QString &toName, const QString &shownAs)
{
    const QByteArray source = QFile::encodeName(fromName);
    const QByteArray target = QFile::encodeName(toName);
    if (::syscall(SYS_renameat2, fromFolder, source.constData(), toFolder, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return std::unexpected(fileOperationError(error, shownAs));
    struct stat info {};
    if (::fstatat(fromFolder, source.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(fileOperationError(errno, shownAs));
    if (S_ISDIR(info.st_mode))
        return std::unexpected(fileOperationError(error, shownAs));
    if (::linkat(fromFolder, source.constData(), toFolder, target.constData(), 0) != 0)
        return std::unexpected(fileOperationError(errno, shownAs));
    if (::unlinkat(fromFolder, source.constData(), 0) != 0) {
        const int unlinkError = errno;
        ::unlinkat(toFolder, target.constData(), 0);
        return std::unexpected(fileOperationError(unlinkError, shownAs));
    }
    return {};
}

std::expected<void, FileOperationError> moveEntryNoReplace(const QString &from, const QString &to)
{
    if (const int fault = injectedFault(FileOperation::rename))
        return std::unexpected(fileOperationError(fault, from));
    return renameNoReplaceUnchecked(from, to);
}

std::expected<void, FileOperationError> moveEntryIntoNoReplace(const QString &from, const HeldFolder &folder,
                                                               const QString &name)
{
    if (const int fault = injectedFault(FileOperation::rename))
        return std::unexpected(fileOperationError(fault, from));
    return renameNoReplaceAt(AT_FDCWD, from, folder.descriptor(), name, from);
}

QString hiddenNameBeside(const QString &path, const QString &role)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    return folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) +
           hiddenNamePrefix(path.mid(slash + 1), role, hiddenNameToken()) +
           QString::number(QRandomGenerator::global()->generate() % 1000000, 16);
}

std::expected<QString, FileOperationError> moveEntryAside(const QString &path)
{
    if (const int fault = injectedFault(FileOperation::rename))
        return std::unexpected(fileOperationError(fault, path));
    for (int attempt = 0;; ++attempt) {
        const QString aside = hiddenNameBeside(path, QStringLiteral("aside"));
        auto moved = renameNoReplaceUnchecked(path, aside);
        if (moved)
            return aside;
        if (moved.error().code != EEXIST || moved.error().path != aside || attempt > 100)
            return std::unexpected(moved.error());
    }
}

} // namespace rc::platform
