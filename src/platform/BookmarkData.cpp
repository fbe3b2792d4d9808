#include "platform/BookmarkData.h"

#include "platform/PathContainment.h"
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace rc::platform {
namespace {

// Far above any real record; a blob this large is not one of ours.
constexpr qsizetype maxBookmarkBytes = 64 * 1024;
const QString formatName = QStringLiteral("reelcask-bookmark");

struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId &) const = default;
};

struct BookmarkRecord {
    int version = 0;
    QString path;
    std::optional<FileId> fileId;
};

std::unexpected<BookmarkError> failure(const QString &description)
{
    return std::unexpected(BookmarkError{description});
}

std::optional<FileId> fileIdAt(const QString &path, int *error = nullptr)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

// Only a plain decimal text of an unsigned 64-bit value.
std::optional<quint64> decimalText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const quint64 number = text.toULongLong(&ok);
    return ok ? std::optional<quint64>(number) : std::nullopt;
}

// An absolute path in its lexical standard form. Anything else ("..", ".",
// doubled or trailing slashes, NUL) could name another place than the one it
// seems to, and would slip past the volume test below.
bool isStandardAbsolutePath(const QString &path)
{
    return path.startsWith(u'/') && !path.contains(QChar(0)) && QDir::cleanPath(path) == path;
}

std::expected<BookmarkRecord, BookmarkError> parseRecord(const QByteArray &data)
{
    if (data.isEmpty())
        return failure(QStringLiteral("The bookmark data is empty."));
    if (data.size() > maxBookmarkBytes)
        return failure(QStringLiteral("The bookmark data is too large (%1 bytes).").arg(data.size()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(QStringLiteral("The bookmark data is not readable: %1.").arg(parseError.errorString()));
    if (!document.isObject() || document.object().value(u"format") != formatName)
        return failure(QStringLiteral("The data is not a Reelcask bookmark."));
    const QJsonObject object = document.object();

    const QJsonValue version = object.value(u"version");
    const double number = version.toDouble(-1);
    if (!version.isDouble() || number < 0 || number > 1e6 || number != double(qint64(number)))
        return failure(QStringLiteral("The bookmark data has no valid version."));
    BookmarkRecord record;
    record.version = int(number);

    const QJsonValue path = object.value(u"path");
    if (!path.isString() || !isStandardAbsolutePath(path.toString()))
        return failure(QStringLiteral("The bookmark data has no valid absolute path."));
    record.path = path.toString();

    // A newer writer may have changed everything but the path; only the
    // path is read from it.
    if (record.version > bookmarkDataVersion)
        return record;

    const QJsonValue fileId = object.value(u"fileId");
    if (fileId.isUndefined() && record.version < bookmarkDataVersion)
        return record;
    const auto device = decimalText(fileId.toObject().value(u"device"));
    const auto inode = decimalText(fileId.toObject().value(u"inode"));
    if (!fileId.isObject() || !device || !inode)
        return failure(QStringLiteral("The bookmark data has no valid file id."));
    record.fileId = FileId{*device, *inode};

    const QJsonValue volume = object.value(u"volume");
    if (!volume.isUndefined()) {
        const QJsonObject v = volume.toObject();
        const bool namesOk = (!v.contains(u"name") || v.value(u"name").isString())
                          && (!v.contains(u"root") || v.value(u"root").isString());
        if (!volume.isObject() || !namesOk)
            return failure(QStringLiteral("The bookmark data has an invalid volume."));
    }
    return record;
}

} // namespace

std::expected<QByteArray, BookmarkError> createBookmarkData(const QString &path)
{
    if (!path.startsWith(u'/') || path.contains(QChar(0)))
        return failure(QStringLiteral("“%1” is not an absolute path.").arg(path));
    const QString clean = QDir::cleanPath(path);
    int error = 0;
    const std::optional<FileId> id = fileIdAt(clean, &error);
    if (!id)
        return failure(QStringLiteral("No file at “%1” (%2).").arg(clean, QString::fromLocal8Bit(strerror(error))));

    QJsonObject volume;
    const QString root = topFolderBelow(clean, volumeInfo().volumesFolder()).value_or(QStorageInfo(clean).rootPath());
    if (!root.isEmpty())
        volume.insert(u"root", root);
    if (const auto name = volumeInfo().volumeName(clean))
        volume.insert(u"name", *name);

    QJsonObject object;
    object.insert(u"format", formatName);
    object.insert(u"version", bookmarkDataVersion);
    object.insert(u"path", clean);
    object.insert(u"volume", volume);
    object.insert(u"fileId", QJsonObject{{QStringLiteral("device"), QString::number(id->device)},
                                         {QStringLiteral("inode"), QString::number(id->inode)}});
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<QString, BookmarkError> bookmarkRecordedPath(const QByteArray &data)
{
    auto record = parseRecord(data);
    if (!record)
        return std::unexpected(record.error());
    return record->path;
}

std::expected<ResolvedBookmark, BookmarkError> resolveBookmarkData(const QByteArray &data)
{
    auto record = parseRecord(data);
    if (!record)
        return std::unexpected(record.error());
    if (record->version > bookmarkDataVersion)
        return failure(QStringLiteral("The bookmark data is of a newer version (%1).").arg(record->version));
    const auto root = topFolderBelow(record->path, volumeInfo().volumesFolder());
    if (root && !volumeInfo().isVolumeMounted(*root))
        return failure(QStringLiteral("The volume “%1” is not mounted.").arg(QDir(*root).dirName()));
    int error = 0;
    const std::optional<FileId> now = fileIdAt(record->path, &error);
    if (!now)
        return failure(
            QStringLiteral("No file at “%1” (%2).").arg(record->path, QString::fromLocal8Bit(strerror(error))));
    const bool stale = record->version < bookmarkDataVersion || record->fileId != now;
    return ResolvedBookmark{record->path, stale};
}

} // namespace rc::platform
