#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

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

// Writes `bytes` to `path` atomically (temporary file, then rename): a reader
// never sees a partly written file, and a failed write leaves the old file.
std::expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes);
// The same for a text written piece by piece into the file by `write` (the
// large files: no buffer of their whole text); a failure of `write` also
// leaves the old file.
using DeviceWriter = std::function<std::expected<void, QString>(QIODevice &file)>;
std::expected<void, QString> writeFileAtomically(const QString &path, const DeviceWriter &write);

// An unreadable store file is never silently replaced: before the store's
// first write it is renamed to "<name>.unreadable-<yyyyMMdd-HHmmss>" beside
// itself, and the rename is logged with `tag`. Gives the new path, or nothing
// when there was no file or it could not be moved.
std::optional<QString> moveUnreadableFileAside(const QString &path, const QString &tag);

} // namespace rc
