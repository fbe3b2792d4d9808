#pragma once

// Reelcask's own bookmarks: a small versioned JSON record of a file's path,
// its volume (name and root) and its file id (device and inode), e.g.
//   {"format":"reelcask-bookmark","version":1,"path":"/Volumes/Media/Clips",
//    "volume":{"name":"Media","root":"/Volumes/Media"},
//    "fileId":{"device":"2049","inode":"131"}}
// Device and inode are decimal texts: JSON numbers lose 64-bit values.
//
// The data comes back from stores that anyone can edit, so every reader
// treats it as outside input and refuses what is not such a record.

#include <QByteArray>
#include <QString>

#include <expected>

namespace rc::platform {

struct BookmarkError {
    QString description;
};

struct ResolvedBookmark {
    QString path;
    // The file at the path is no longer the one recorded, or the record is
    // of an older version: it still resolves, but should be made again.
    bool isStale = false;
};

inline constexpr int bookmarkDataVersion = 1;

// Fails when nothing exists at the (absolute) path.
std::expected<QByteArray, BookmarkError> createBookmarkData(const QString &path);

// The recorded path, without looking at the file system.
std::expected<QString, BookmarkError> bookmarkRecordedPath(const QByteArray &data);

// Resolves without mounting anything: a path on a volume of the volumes
// folder that is not there gives an error, as does a path with no file.
std::expected<ResolvedBookmark, BookmarkError> resolveBookmarkData(const QByteArray &data);

} // namespace rc::platform
