#include "core/BookmarkResolution.h"

#include "core/Log.h"
#include "core/PathContainment.h"
#include "platform/BookmarkData.h"
#include "platform/MacBookmark.h"
#include "platform/VolumeInfo.h"

#include <QCryptographicHash>

namespace rc {
namespace {

// Empty data and data of a departed volume are answered without asking the
// platform and without a log line.
bool shouldNotTry(const QByteArray &data)
{
    return data.isEmpty() || isBookmarkOnUnmountedVolume(data);
}

// The editor's files hold macOS bookmark blobs; everything else is ours.
// A blob's path is given as it lies here (its Mac volume in the volumes
// folder), so the unmounted-volume test below works for both.
std::expected<QString, platform::BookmarkError> recordedPath(const QByteArray &data)
{
    if (!platform::looksLikeMacBookmark(data))
        return platform::bookmarkRecordedPath(data);
    const auto bookmark = platform::readMacBookmark(data);
    if (!bookmark)
        return std::unexpected(platform::BookmarkError{QStringLiteral("The data is not a readable macOS bookmark.")});
    return platform::macBookmarkLocalPath(*bookmark);
}

} // namespace

bool isBookmarkOnUnmountedVolume(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    const auto path = recordedPath(data);
    if (!path)
        return false;
    const std::optional<QString> root = topFolderBelow(*path, platform::volumeInfo().volumesFolder());
    return root && !platform::volumeInfo().isVolumeMounted(*root);
}

BookmarkResolution resolveSecurityScopedBookmark(const QByteArray &data)
{
    return resolveSecurityScopedBookmark(data, BookmarkFailures::logged);
}

BookmarkResolution resolveSecurityScopedBookmark(const QByteArray &data, BookmarkFailures failures)
{
    if (shouldNotTry(data))
        return {};
    // A Mac tries with security scope first and, when that throws, once more
    // without it, for data that was created without a scope. Linux has no
    // security scope: our bookmark data carries none, and resolving it is the
    // same with or without one. So one resolution stands for both attempts;
    // whatever the first would refuse the second refuses alike, and its
    // failure is reported as the second attempt's.
    auto resolved = platform::resolveBookmarkData(data);
    if (!resolved) {
        if (failures == BookmarkFailures::logged)
            logLine(QStringLiteral("Bookmark 복원 실패: ") + resolved.error().description);
        return {};
    }
    return {resolved->path, resolved->isStale};
}

BookmarkResolution resolvePlainBookmark(const QByteArray &data)
{
    if (shouldNotTry(data))
        return {};
    // Plain resolution is what reads the bookmarks of a library's
    // "Settings.plist", which a Mac wrote: those resolve to the path they
    // record, checked to exist, since nothing here can resolve them further.
    auto resolved = platform::looksLikeMacBookmark(data) ? platform::resolveMacBookmarkWithoutMounting(data)
                                                         : platform::resolveBookmarkData(data);
    if (!resolved) {
        logLine(QStringLiteral("Bookmark 복원 실패(plain): ") + resolved.error().description);
        return {};
    }
    return {resolved->path, resolved->isStale};
}

QStringList digestHexBytes(const QByteArray &digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    QStringList out;
    out.reserve(digest.size());
    for (const char byte : digest) {
        const auto b = quint8(byte);
        const QChar pair[2] = {QChar::fromLatin1(digits[b >> 4]), QChar::fromLatin1(digits[b & 0xF])};
        out.append(QString(pair, 2));
    }
    return out;
}

QString sha256Hex(const QString &text)
{
    return digestHexBytes(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256)).join(QString());
}

} // namespace rc
