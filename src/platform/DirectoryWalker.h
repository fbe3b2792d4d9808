#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <string_view>

namespace rc::platform {

// What the walker knows of one entry, read without following a link: a
// symbolic link is reported as a link, with the link's own size and dates.
struct DirEntry {
    enum class Type { file, directory, symlink, other };

    QString path;   // root + "/" + relative path, never canonicalized
    QString name;   // the end of `path`, sharing its characters
    Type type = Type::other;
    int depth = 0;  // 1 for the root's own children
    bool isPackage = false;          // a directory whose extension is a package's
    // What WalkOptions::statFilter answered for the entry; 0 when it was not
    // asked (no filter, or a listing that did not give the type).
    quint8 filterMark = 0;
    // Filled when the walk asks for stat data (WalkOptions::wantStat).
    qint64 size = 0;                 // bytes; the link's own size for links
    std::optional<qint64> modifiedMs;    // milliseconds since the epoch, UTC
    std::optional<qint64> createdMs;     // birth time when the file system keeps one
    quint64 device = 0;              // as stat's st_dev and EntryIdentity give it
    quint64 inode = 0;
    // Filled for symbolic links when the walk reads them (WalkOptions::readLinks):
    // the destination text as stored, valid only while the entry is visited
    // (copy it to keep it); empty when it could not be read.
    std::string_view linkDestination;

    bool isDirectory() const { return type == Type::directory; }
    bool isFile() const { return type == Type::file; }
    bool isSymlink() const { return type == Type::symlink; }
};

struct WalkOptions {
    bool skipHidden = true;           // names starting with "."
    bool skipPackageContents = true;  // a package is reported, its contents are not
    bool wantStat = true;             // size, dates, device and inode of each entry
    bool statDirectories = true;      // with wantStat: of folders too (false: their type alone)
    bool stayOnDevice = false;        // do not descend into other mounts
    // With wantStat: the paths (and names) of the entries given a stat are
    // written side by side into shared blocks of text, one allocation for a
    // few hundred of them; a block is freed with the last path into it. For
    // a caller that keeps nearly every such path (a full scan's tree): one
    // that keeps a few would hold whole blocks.
    bool packStatedPaths = false;
    int maxDepth = -1;                // -1: unlimited; 1: the root's children only
    // For each symbolic link: its destination text, from one readlinkat and
    // no lstat. The link's size is then its destination's length, which is
    // what lstat reports for a link; its dates, device and inode are not
    // read. The destination itself is never looked at.
    bool readLinks = false;
    // With wantStat: asked for each entry whose type the listing gives (the
    // UTF-8 name and that type); an entry it answers 0 costs no stat and is
    // reported with its type alone (no size, dates, device or inode). Any
    // other answer stats the entry and is handed on as its filterMark, so a
    // caller that judged the name here need not judge it again. Unset: every
    // entry is stat'ed.
    std::function<quint8(std::string_view name, DirEntry::Type type)> statFilter;
    // Called for each directory the walk meant to read and could not: one
    // that could not be opened (the root excepted: the walk then returns
    // false), or whose listing failed part way (the entries read before the
    // failure have been visited). The error is the errno. Directories refused
    // by stayOnDevice, and entries that stopped being directories between
    // listing and opening, are not errors.
    std::function<void(const QString &path, int error)> onListingError;
};

enum class WalkAction {
    proceed,       // descend into a directory (ignored for other entries)
    skipChildren,  // report this directory but do not descend into it
    stop,          // end the whole walk
};

// Deep enumeration of `root` (the root itself is not reported). Depth first,
// the entries of one directory in the order the file system lists them.
// Directories that cannot be opened are skipped silently, as are entries that
// vanish between listing and stat. The root is resolved once, when it is
// opened: a root named through a symbolic link (or whose own name is one) is
// walked where it leads, its entries reported under the root's spelling.
// Below the root no symbolic link is ever followed. Returns false when the
// root could not be opened as a folder; errno then says why.
//
// Without wantStat an entry costs no stat call where the file system gives
// its type in the listing; a mount point is then still recognised for
// stayOnDevice (one fstat per directory descended into).
bool walkDirectory(const QString &root, const WalkOptions &options,
                   const std::function<WalkAction(const DirEntry &)> &visit);

// The immediate children of `directory` (the same data as a walk of depth 1).
bool listDirectory(const QString &directory, const WalkOptions &options,
                   const std::function<WalkAction(const DirEntry &)> &visit);

// The same walk spread over `threads` threads (0: one per core, at most 8),
// the calling thread being one of them. `visit` is called concurrently and
// must be thread-safe. What stays true: a directory is visited before its
// contents, the entries of one directory are visited by one thread in listing
// order, skipChildren and the options act as in walkDirectory, and after stop
// no further entry is visited once the threads notice (entries already being
// visited finish). The order across directories is not fixed.
bool walkDirectoryParallel(const QString &root, const WalkOptions &options,
                           const std::function<WalkAction(const DirEntry &)> &visit, int threads = 0);

// Whether a folder name has a package's extension (case-insensitive).
bool isPackageName(QStringView name);

} // namespace rc::platform
