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

bool prepare(const TrashPlace &place)
{
    return QDir().mkpath(place.folder) && makeFolder(place.folder + QStringLiteral("/files"), 0700) &&
           makeFolder(place.folder + QStringLiteral("/info"), 0700);
}

std::optional<TrashPlace> trashFor(const QString &path)
{
    const QString home = homeTrashFolder();
    QDir().mkpath(home);
    const auto homeDevice = entryIdentity(home);
    const auto entryDevice = volumeDeviceOf(path);
    if (!entryDevice)
        return std::nullopt;
    if (homeDevice && homeDevice->device == *entryDevice)
        return TrashPlace{home, {}};

    const auto topDir = mountRootOf(path.left(qMax<qsizetype>(1, path.lastIndexOf(u'/'))));
    if (!topDir)
        return std::nullopt;
    const QString uid = QString::number(::getuid());
    const QString shared = *topDir + QStringLiteral("/.Trash");
    struct stat info {};
    if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX))
        return TrashPlace{shared + u'/' + uid, *topDir};
    return TrashPlace{*topDir + QStringLiteral("/.Trash-") + uid, *topDir};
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
        const QString name = n == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(n);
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

std::expected<QString, FileOperationError> moveToTrash(const QString &path)
{
    if (!entryExists(path))
        return std::unexpected(fileOperationError(ENOENT, path));
    const auto place = trashFor(path);
    if (!place || !prepare(*place))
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
