#include "platform/Trash.h"

#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/FileOperationFaults.h"
#include "platform/PathContainment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

struct TrashPlace {
    QString folder;  // holds "files" and "info"
    QString topDir;  // empty for the home trash
};

bool makeFolder(const QString &path, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), mode) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && ::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder of a volume's trash: made 0700 when missing; one that is there
// must be a folder of ours, never a link, and is kept to 0700 (an earlier
// Reelcask made them 0755). Judged on the folder itself, opened without
// following a link.
bool ownTrashFolder(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
    if (ours && (info.st_mode & 07777) != 0700)
        ours = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours;
}

bool hasOwnSubfolders(const QString &folder)
{
    return ownTrashFolder(folder + QStringLiteral("/files")) && ownTrashFolder(folder + QStringLiteral("/info"));
}

bool prepareHome(const QString &folder)
{
    // The home trash is the user's as the desktop made it (a link to another
    // disk included); only a missing one is made, private.
    return (makeFolder(folder, 0700) || QFileInfo(folder).isDir()) && makeFolder(folder + QStringLiteral("/files"), 0700)
           && makeFolder(folder + QStringLiteral("/info"), 0700);
}

std::optional<TrashPlace> trashFor(const QString &path)
{
    const QString home = homeTrashFolder();
    // Made (private) before its device is asked: a link to another disk is
    // that disk's.
    QDir().mkpath(QFileInfo(home).path());
    makeFolder(home, 0700);
    const auto homeDevice = entryIdentity(home);
    const auto entryDevice = volumeDeviceOf(path);
    if (!entryDevice)
        return std::nullopt;
    if (homeDevice && homeDevice->device == *entryDevice)
        return prepareHome(home) ? std::optional(TrashPlace{home, {}}) : std::nullopt;

    const auto topDir = mountRootOf(path.left(qMax<qsizetype>(1, path.lastIndexOf(u'/'))));
    if (!topDir)
        return std::nullopt;
    const std::optional<QString> folder = volumeTrashFolder(*topDir);
    if (!folder)
        return std::nullopt;
    return TrashPlace{*folder, *topDir};
}

// "clip 2.mp4" for the second "clip.mp4": the number before the extension,
// so that the trashed file keeps its type; "Notes 2" and ".hidden 2" for
// names without one.
QString numberedName(const QString &name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return QStringLiteral("%1 %2").arg(name).arg(n);
    return QStringLiteral("%1 %2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

QString infoText(const QString &path, const TrashPlace &place)
{
    QString recorded = path;
    if (const std::optional<QString> below = pathBelow(path, place.topDir))
        recorded = *below;
    const QByteArray encoded = QUrl::toPercentEncoding(recorded, "/");
    return QStringLiteral("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
        .arg(QString::fromLatin1(encoded),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

// Writes the record under the first free name and returns that name.
std::expected<QString, FileOperationError> writeInfo(const QString &path, const TrashPlace &place)
{
    const QString base = path.mid(path.lastIndexOf(u'/') + 1);
    const QByteArray text = infoText(path, place).toUtf8();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : numberedName(base, n);
        const QString infoPath = place.folder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        if (entryExists(place.folder + QStringLiteral("/files/") + name))
            continue;
        const int fd = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(fileOperationError(errno, infoPath));
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(QFile::encodeName(infoPath).constData());
            return std::unexpected(fileOperationError(EIO, infoPath));
        }
        return name;
    }
    return std::unexpected(fileOperationError(EEXIST, path));
}

QString infoPathFor(const QString &trashedPath)
{
    const qsizetype filesAt = trashedPath.lastIndexOf(QStringLiteral("/files/"));
    if (filesAt < 0)
        return {};
    return trashedPath.left(filesAt) + QStringLiteral("/info/") + trashedPath.mid(filesAt + 7) +
           QStringLiteral(".trashinfo");
}

} // namespace

QString homeTrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

std::optional<QString> volumeTrashFolder(const QString &topDir)
{
    const QString uid = QString::number(::getuid());
    const QString shared = topDir + QStringLiteral("/.Trash");
    struct stat info {};
    if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX)) {
        const QString mine = shared + u'/' + uid;
        if (ownTrashFolder(mine) && hasOwnSubfolders(mine))
            return mine;
    }
    const QString own = topDir + QStringLiteral("/.Trash-") + uid;
    if (ownTrashFolder(own) && hasOwnSubfolders(own))
        return own;
    return std::nullopt;
}

std::expected<QString, FileOperationError> moveToTrash(const QString &path)
{
    if (!entryExists(path))
        return std::unexpected(fileOperationError(ENOENT, path));
    const auto place = trashFor(path);
    if (!place)
        return std::unexpected(fileOperationError(EXDEV, path, QStringLiteral("no trash on this volume")));
    if (const int fault = injectedFault(FileOperation::trash))
        return std::unexpected(fileOperationError(fault, path));
    const auto name = writeInfo(path, *place);
    if (!name)
        return std::unexpected(name.error());
    const QString infoPath = place->folder + QStringLiteral("/info/") + *name + QStringLiteral(".trashinfo");
    const QString trashed = place->folder + QStringLiteral("/files/") + *name;
    if (const int fault = injectedFault(FileOperation::trash)) {
        ::unlink(QFile::encodeName(infoPath).constData());
        return std::unexpected(fileOperationError(fault, path));
    }
    if (auto moved = renameNoReplaceUnchecked(path, trashed); !moved) {
        ::unlink(QFile::encodeName(infoPath).constData());
        return std::unexpected(moved.error());
    }
    return trashed;
}

std::expected<void, FileOperationError> restoreFromTrash(const QString &trashedPath, const QString &originalPath)
{
    if (const int fault = injectedFault(FileOperation::trash))
        return std::unexpected(fileOperationError(fault, trashedPath));
    if (auto moved = renameNoReplaceUnchecked(trashedPath, originalPath); !moved)
        return moved;
    if (const QString info = infoPathFor(trashedPath); !info.isEmpty())
        ::unlink(QFile::encodeName(info).constData());
    return {};
}

} // namespace rc::platform
