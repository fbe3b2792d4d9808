#include "platform/SymbolicLinkWriting.h"

#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/FileOperationFaults.h"
#include "platform/SymbolicLink.h"

#include <QFile>

#include <cerrno>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rc::platform {
namespace {

using Result = std::expected<void, FileOperationError>;

const QString kNotALink = QStringLiteral("not a symbolic link");
const QString kLinkChanged = QStringLiteral("symbolic link changed");

bool isLinkEntry(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool entryMissing(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) != 0 && errno == ENOENT;
}

} // namespace

Result createSymbolicLink(const QString &path, const QString &destination)
{
    if (const int fault = injectedFault(FileOperation::link))
        return operationFailure(fault, path);
    if (::symlink(QFile::encodeName(destination).constData(), QFile::encodeName(path).constData()) != 0)
        return operationFailure(errno, path);
    return {};
}

std::expected<QString, FileOperationError> createSymbolicLinkBeside(const QString &path, const QString &destination,
                                                                    const QString &role)
{
    if (const int fault = injectedFault(FileOperation::link))
        return std::unexpected(fileOperationError(fault, path));
    const QByteArray target = QFile::encodeName(destination);
    for (int attempt = 0;; ++attempt) {
        const QString temporary = hiddenNameBeside(path, role);
        if (::symlink(target.constData(), QFile::encodeName(temporary).constData()) == 0)
            return temporary;
        if (errno != EEXIST || attempt > 100)
            return std::unexpected(fileOperationError(errno, path));
    }
}

namespace {

bool isRegularEntry(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the entry at a path may be swapped out; checked before the exchange
// and again on what came out of it (`exchanged`: a rename changes the status
// time of what it moves, so that one is left out then).
using EntryCheck = std::function<std::optional<FileOperationError>(const QByteArray &entry, bool exchanged)>;

// The new link itself: its inode and its text (an inode freed by a removal
// is soon given to the next entry made there).
bool isOurLink(const QByteArray &path, const struct stat &identity, const QString &destination)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode) && info.st_dev == identity.st_dev
           && info.st_ino == identity.st_ino && symbolicLinkDestination(QFile::decodeName(path)) == destination;
}

// Gives the entry that an exchange brought out under `temporary` its name
// again, and removes the new link (`ours`, holding `destination`) only when
// that is what the swap back brought out: another program may have emptied
// or taken the name meanwhile. An entry that cannot go back stays under
// `temporary`, never unlinked.
void putBack(const QByteArray &temporary, const QByteArray &linkPath, const struct stat &ours,
             const QString &destination)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, temporary.constData(), AT_FDCWD, linkPath.constData(), RENAME_EXCHANGE)
        != 0) {
        (void)::syscall(SYS_renameat2, AT_FDCWD, temporary.constData(), AT_FDCWD, linkPath.constData(),
                        RENAME_NOREPLACE);
        return;
    }
    if (isOurLink(temporary, ours, destination)) {
        ::unlink(temporary.constData());
        return;
    }
    // Another program's entry stood at the name: it gets the name back, and
    // the old entry stays under the hidden name.
    (void)::syscall(SYS_renameat2, AT_FDCWD, temporary.constData(), AT_FDCWD, linkPath.constData(),
                    RENAME_EXCHANGE);
}

// Swaps a new link in for the entry at `path`, which `check` must accept
// before and after the exchange.
Result swapInLink(const QString &path, const QString &destination, const EntryCheck &check)
{
    const QByteArray linkPath = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(linkPath.constData(), &info) != 0)
        return operationFailure(errno, path);
    if (auto refused = check(linkPath, false))
        return std::unexpected(*refused);

    auto made = createSymbolicLinkBeside(path, destination);
    if (!made)
        return std::unexpected(made.error());
    const QByteArray temporary = QFile::encodeName(*made);
    struct stat ours {};
    if (::lstat(temporary.constData(), &ours) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return operationFailure(error, path);
    }

    if (const int fault = injectedFault(FileOperation::link)) {
        ::unlink(temporary.constData());
        return operationFailure(fault, path);
    }
    if (::syscall(SYS_renameat2, AT_FDCWD, temporary.constData(), AT_FDCWD, linkPath.constData(), RENAME_EXCHANGE) ==
        0) {
        // `temporary` now names what stood at `path` a moment ago.
        if (auto refused = check(temporary, true)) {
            putBack(temporary, linkPath, ours, destination);
            return std::unexpected(*refused);
        }
        ::unlink(temporary.constData());
        return {};
    }
    const int exchangeError = errno;
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != ENOTSUP) {
        ::unlink(temporary.constData());
        return operationFailure(exchangeError, path);
    }
    if (auto refused = check(linkPath, false)) {
        ::unlink(temporary.constData());
        return std::unexpected(*refused);
    }
    if (::rename(temporary.constData(), linkPath.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return operationFailure(error, path);
    }
    return {};
}

EntryCheck requiring(bool (*kind)(const QByteArray &), const QString &path, const QString &refusal)
{
    return [kind, path, refusal](const QByteArray &entry, bool) -> std::optional<FileOperationError> {
        if (kind(entry))
            return std::nullopt;
        return fileOperationError(EEXIST, path, refusal);
    };
}

} // namespace

Result replaceSymbolicLink(const QString &path, const QString &destination)
{
    return swapInLink(path, destination, requiring(isLinkEntry, path, kNotALink));
}

Result replaceSymbolicLinkHolding(const QString &path, const std::function<bool(const QString &)> &expected,
                                  const QString &destination)
{
    return swapInLink(path, destination, [&](const QByteArray &entry, bool) -> std::optional<FileOperationError> {
        if (!isLinkEntry(entry))
            return fileOperationError(EEXIST, path, kNotALink);
        const std::optional<QString> text = symbolicLinkDestination(QFile::decodeName(entry));
        if (!text || !expected(*text))
            return fileOperationError(EEXIST, path, kLinkChanged);
        return std::nullopt;
    });
}

bool isLinkChangedError(const FileOperationError &error)
{
    return error.code == EEXIST && error.reason == kLinkChanged;
}

Result replaceFileWithSymbolicLink(const QString &path, const QString &destination, const FileVersion *expected)
{
    const EntryCheck isRegular = requiring(isRegularEntry, path, QStringLiteral("not a regular file"));
    if (!expected)
        return swapInLink(path, destination, isRegular);
    return swapInLink(path, destination, [&](const QByteArray &entry, bool exchanged) -> std::optional<FileOperationError> {
        if (auto refused = isRegular(entry, exchanged))
            return refused;
        auto now = fileVersion(QFile::decodeName(entry), false);
        if (now && exchanged)
            now->changedNs = expected->changedNs;
        if (now != *expected)
            return sourceChangedError(path);
        return std::nullopt;
    });
}

Result replaceSymbolicLinkWithFile(const QString &linkPath, const QString &filePath, const QString &expectedDestination)
{
    const QByteArray link = QFile::encodeName(linkPath);
    const QByteArray file = QFile::encodeName(filePath);
    const auto isExpectedLink = [&expectedDestination](const QString &path) {
        return symbolicLinkDestination(path) == expectedDestination;
    };
    if (!isLinkEntry(link))
        return operationFailure(entryMissing(link) ? ENOENT : EEXIST, linkPath, kNotALink);
    if (!isExpectedLink(linkPath))
        return operationFailure(EEXIST, linkPath, kLinkChanged);
    if (!isRegularEntry(file))
        return operationFailure(EINVAL, filePath, QStringLiteral("not a regular file"));
    if (const int fault = injectedFault(FileOperation::rename))
        return operationFailure(fault, linkPath);
    if (::syscall(SYS_renameat2, AT_FDCWD, file.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0) {
        // `filePath` now names what stood at the link's place: the link the
        // caller read, or whatever took its place since.
        const bool wasLink = isLinkEntry(file);
        if (!wasLink || !isExpectedLink(filePath)) {
            ::syscall(SYS_renameat2, AT_FDCWD, file.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
            return operationFailure(EEXIST, linkPath, wasLink ? kLinkChanged : kNotALink);
        }
        ::unlink(file.constData());
        return {};
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return operationFailure(error, linkPath);
    if (!isLinkEntry(link))
        return operationFailure(EEXIST, linkPath, kNotALink);
    if (!isExpectedLink(linkPath))
        return operationFailure(EEXIST, linkPath, kLinkChanged);
    if (::rename(file.constData(), link.constData()) != 0)
        return operationFailure(errno, linkPath);
    return {};
}

} // namespace rc::platform
