#pragma once

// macOS bookmark data ("book" blobs, what NSURL bookmark creation returns),
// read without resolving anything. The blobs come from the editor's files, so
// the reader is bounds-checked everywhere: any inconsistency gives nothing.

#include "platform/BookmarkData.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace rc::platform {

struct MacBookmark {
    // The absolute path the bookmark records, as recorded (names are usually
    // NFD), e.g. "/Volumes/Media/Clips/A001.mov"; "/" for an empty path.
    QString path;
    // The path of the target inside its volume ("Clips/A001.mov"), when the
    // volume path is known and is not "/"; empty for the volume root itself.
    std::optional<QString> pathInVolume;
    std::optional<QString> volumePath; // "/" or "/Volumes/Media"
    std::optional<QString> volumeURL;  // "file:///Volumes/Media/"
    std::optional<QString> volumeName; // "Media"
    std::optional<QString> volumeUUID; // upper-case text, as recorded
    std::optional<QDateTime> targetCreationDate;
    std::optional<QDateTime> volumeCreationDate;
    std::optional<QDateTime> bookmarkCreationDate;
    // One inode per path component when the blob records them (absent
    // components recorded as null stay nullopt); 64-bit, never truncated.
    QList<std::optional<qint64>> fileIDs;
};

// Whether the data starts like a bookmark blob ("book", or the alias file
// variant "book\0\0\0\0mark\0\0\0\0"); says nothing about its validity.
bool looksLikeMacBookmark(const QByteArray &data);

// The blob's facts, or nothing when it is not a complete, consistent blob
// with a valid recorded path.
std::optional<MacBookmark> readMacBookmark(const char *data, qsizetype length);
std::optional<MacBookmark> readMacBookmark(const QByteArray &data);

// Where the bookmark's target lies on this machine: a path on a Mac volume
// ("/Volumes/NAME/...", or any volume path that is not "/") becomes
// "<volumes folder>/NAME/..."; a path on the Mac's boot volume is kept as
// recorded. NAME is the recorded volume name when it is a usable folder
// name, else the mount folder's name from the path.
QString macBookmarkLocalPath(const MacBookmark &bookmark);

// Resolution without mounting: the local path, when the volume it lies on is
// mounted and something exists there (tried as recorded, then in NFC form,
// since names written on a Mac are NFD and Linux compares bytes). Never
// stale: the file id of a Mac volume means nothing here.
std::expected<ResolvedBookmark, BookmarkError> resolveMacBookmarkWithoutMounting(const QByteArray &data);

} // namespace rc::platform
