#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace rc {

namespace platform {
class RegularFile;
}

// The file a preview shows, opened on a worker as a regular file: a FIFO or
// a device in a media folder is never handed to a player or an image reader
// (its open would wait for a writer for good, its read might never end).
// The player and the reader then read the opened file itself
// (`file->path()`), never the name again.
struct PreviewFile {
    enum class State { missing, unreadable, opened };

    State state = State::missing;
    std::shared_ptr<platform::RegularFile> file; // opened only

    // Blocking: on a worker.
    static PreviewFile open(const QString &path);
    // The picture of the opened file, turned as its metadata says; `name`
    // (the file's own name) hints its format. A null image when unreadable.
    static QImage readImage(const platform::RegularFile &file, const QString &name);
};

} // namespace rc
