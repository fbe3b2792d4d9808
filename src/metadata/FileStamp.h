#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// A file's size and content modification date as the file system gives them
// now (links followed); either is missing when it cannot be read.
struct FileStamp {
    std::optional<qint64> sizeBytes;
    std::optional<QDateTime> modificationDate; // UTC

    static FileStamp of(const QString &path);
};

} // namespace rc
