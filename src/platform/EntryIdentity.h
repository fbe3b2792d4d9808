#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace rc::platform {

// The (device, inode) pair that names one file whatever path reaches it: a
// hard link, another letter case on a case-insensitive volume, a path through
// a symbolic link folder all give the same pair.
struct EntryIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const EntryIdentity &) const = default;
};

inline size_t qHash(const EntryIdentity &id, size_t seed = 0) noexcept
{
    return ::qHash(id.device, seed) ^ ::qHash(id.inode, seed * 31 + 7);
}

// What tells one version of a file from the next one saved at the same
// place: a rename over the path changes the identity, a rewrite in place the
// size, modification or status-change time. Taken before a copy and again
// before its source is replaced or removed.
struct FileVersion {
    EntryIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since 1970 UTC
    qint64 changedNs = 0;  // status change: moves with every write, unlike the settable modification time
    bool operator==(const FileVersion &) const = default;
};

// stat (following links) or lstat (the entry itself) of the path; nothing
// when it cannot be read.
std::optional<EntryIdentity> entryIdentity(const QString &path, bool followLinks = true);
std::optional<FileVersion> fileVersion(const QString &path, bool followLinks = true);
// The version of the file an open descriptor reads: what a copy copies, even
// when its path is renamed over or unlinked meanwhile.
std::optional<FileVersion> fileVersionOfDescriptor(int fd);

// The device that holds the folder the path lies in (its parent folder,
// followed): what a rename needs to move the entry there. Nothing when the
// folder does not exist. The mount table is not needed for this: equal
// devices are exactly the cases where rename(2) works.
std::optional<quint64> volumeDeviceOf(const QString &path);

// Whether the folders holding the two paths are on one device. False when
// either cannot be read.
bool isSameVolume(const QString &a, const QString &b);

// The root of the mount that holds an existing path: the highest folder on
// its way up that is still on the path's device.
std::optional<QString> mountRootOf(const QString &path);

// Whether anything exists at the path after following links (a dangling
// link counts as absent), and whether an entry stands there itself.
bool existsFollowingLinks(const QString &path);
bool entryExists(const QString &path);
// Whether the file system says that nothing is at the path, links followed
// (a dangling link is absent): no such entry, or a file standing where the
// path needs a folder. A path it cannot answer for (a folder that may not
// be searched, a link loop, an I/O error, a network drive not answering) is
// not absent: what is there is unknown.
bool isSurelyAbsent(const QString &path);

// Size and modification time of the entry (following links), when readable.
struct EntryAttributes {
    qint64 size = 0;
    qint64 modifiedMs = 0; // since 1970 UTC
    bool isRegularFile = false;
    bool isDirectory = false;
};
std::optional<EntryAttributes> entryAttributes(const QString &path);

} // namespace rc::platform
