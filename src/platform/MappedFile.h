#pragma once

#include "platform/FileOperationError.h"

#include <QByteArrayView>
#include <QString>

#include <expected>

namespace rc::platform {

// A file's bytes mapped read-only, for a reader that goes through a large
// file once from the start (a store's file of hundreds of megabytes): what it
// has read can leave the process's memory while it reads on, instead of the
// whole text staying beside what was made of it. The file's inode is held:
// the stores replace their files by a rename, never in place, so the bytes
// do not change under the reader. Move-only; unmapped when destroyed.
class MappedFile
{
public:
    // ENOENT when nothing is at the path. An empty file maps to no bytes.
    static std::expected<MappedFile, FileOperationError> open(const QString &path);

    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    QByteArrayView bytes() const { return {m_data, m_size}; }

    // The whole pages before `offset` leave this process's memory; reading
    // them again reads them from the file again.
    void releaseBefore(qsizetype offset);

private:
    MappedFile() = default;

    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_released = 0;
};

} // namespace rc::platform
