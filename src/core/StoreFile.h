#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace rc {

// Reading a store's file: a missing file is not an error (the store starts
// empty without a message); a file that cannot be read is.
struct StoreFileContent {
    bool exists = false;
    QByteArray bytes;
};
std::expected<StoreFileContent, QString> readStoreFile(const QString &path);

// The one atomic writer of the stores. Writes `bytes` to `path` through
// platform::AtomicFile: a temporary file beside it, every write, the fsync
// and the close checked, then one rename. A reader never sees a partly
// written file, and any failure (a full disk, a file-size limit, a failed
// sync) keeps the old file, removes the temporary one and is given as the
// step, the path and the OS's reason ("... No space left on device").
// With platform::FolderSync::byCaller the folder is left for the caller to
// sync once after the last of many files (platform::syncFolder).
std::expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                                 platform::FolderSync folderSync = platform::FolderSync::now);
// The same for a text written piece by piece into the file by `write` (the
// large files: no buffer of their whole text). A failure of `write`, or of
// any write into the file that `write` let pass, also keeps the old file.
using DeviceWriter = std::function<std::expected<void, QString>(QIODevice &file)>;
std::expected<void, QString> writeFileAtomically(const QString &path, const DeviceWriter &write,
                                                 platform::FolderSync folderSync = platform::FolderSync::now);

// An unreadable store file is never silently replaced: before the store's
// first write it is renamed to "<name>.unreadable-<yyyyMMdd-HHmmss>" beside
// itself (numbered when that name is taken), and the rename is logged with
// `tag`. Files that belong with it, "<name><suffix>" for each of
// `companionSuffixes` (a database's "-wal" and "-shm"), go along to
// "<new name><suffix>". Gives the new path, or nothing when there was no
// file or it could not be moved.
std::optional<QString> moveUnreadableFileAside(const QString &path, const QString &tag,
                                               const QStringList &companionSuffixes = {});
// The same name for the kept file, but the file also stays where it is (a
// second name for the same bytes) until the store's atomic write replaces
// it, so that a write that fails then still leaves the store its file. Where
// the file system has no hard links, the file is moved aside as above.
std::optional<QString> keepUnreadableFileAside(const QString &path, const QString &tag);

} // namespace rc
