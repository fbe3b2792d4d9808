#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace rc::platform {

struct RemovalFailure {
    QString path; // what could not be listed or removed
    int code = 0; // errno
};

// Deletes the entry at `path` for good (not to the trash). A file or a
// symbolic link is unlinked (a link is removed itself, never what it points
// to); a folder goes with everything below it, hidden entries included,
// walked without following links. Stops at the first failure; what was
// removed before it stays removed.
std::expected<void, RemovalFailure> removeEntry(const QString &path);

// The direct entries of `folder`, hidden ones included, each removed with
// removeEntry, in listing order; an entry named one of `keptNames` stays. The
// folder itself stays. Fails when the folder cannot be opened as a real
// folder (a link to one is refused) or at the first entry that cannot go.
std::expected<void, RemovalFailure> removeFolderContents(const QString &folder, const QStringList &keptNames = {});

} // namespace rc::platform
