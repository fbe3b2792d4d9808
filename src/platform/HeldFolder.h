#pragma once

#include "platform/EntryIdentity.h"
#include "platform/FileOperationError.h"

#include <QString>

#include <expected>
#include <memory>

namespace rc::platform {

// A folder judged once and then held: its path is resolved once (every link
// on the way followed), and the folder it leads to is opened without
// following a link at the last step (O_DIRECTORY | O_NOFOLLOW). Every file a
// run then makes in it is created, renamed and synced relative to that
// descriptor (openat, renameat2, fsync), so a folder swapped for a link or
// for another folder after the judgement receives nothing: what was judged
// is what is written.
//
// Shared between the threads of one run; the descriptor closes with the
// last owner.
class HeldFolder
{
public:
    static std::expected<std::shared_ptr<const HeldFolder>, FileOperationError> open(const QString &path);
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    int descriptor() const { return m_fd; }
    const QString &path() const { return m_path; }         // as given
    const QString &realPath() const { return m_realPath; } // where it was when opened
    const EntryIdentity &identity() const { return m_identity; }

    // Whether the path as given (links followed) still leads to the held
    // folder; false when it leads to another entry or to nothing.
    bool isStillAtItsPath() const;
    // Whether `path` names an entry directly inside the held folder by its
    // given path; gives the entry's name.
    std::optional<QString> nameOf(const QString &path) const;

private:
    HeldFolder() = default;
    int m_fd = -1;
    QString m_path;
    QString m_realPath;
    EntryIdentity m_identity;
};

// Whether an entry (of any kind, a link not followed) stands at `name` in
// the held folder.
bool entryExistsIn(const HeldFolder &folder, const QString &name);

} // namespace rc::platform
