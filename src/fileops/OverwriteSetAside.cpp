#include "fileops/OverwriteSetAside.h"

#include "core/PathComponents.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"
#include "platform/FileOperationFaults.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace rc {

std::expected<OverwriteSetAside, FileError> OverwriteSetAside::of(const QString &path, const HeldFolderPtr &folder)
{
    OverwriteSetAside aside;
    aside.m_folder = folder;
    const std::optional<QString> name = folder ? folder->nameOf(path) : std::nullopt;
    if (folder && !name)
        return std::unexpected(platform::fileOperationError(EINVAL, path, QStringLiteral("not in the held folder")));
    if (name ? !platform::entryExistsIn(*folder, *name) : !platform::entryExists(path))
        return aside;
    QString hidden;
    for (int attempt = 0;; ++attempt) {
        hidden = platform::hiddenNameBeside(path, QStringLiteral("replaced"));
        std::expected<void, FileError> moved;
        if (name) {
            if (const int fault = platform::injectedFault(platform::FileOperation::rename))
                return std::unexpected(platform::fileOperationError(fault, path));
            moved = platform::renameNoReplaceAt(folder->descriptor(), *name, folder->descriptor(),
                                                lastPathComponent(hidden), hidden);
        } else {
            moved = platform::moveEntryNoReplace(path, hidden);
        }
        if (moved)
            break;
        if (moved.error().code != EEXIST || moved.error().path != hidden || attempt > 100)
            return std::unexpected(moved.error());
    }
    aside.m_original = path;
    aside.m_hidden = hidden;
    return aside;
}

void OverwriteSetAside::restore()
{
    if (m_hidden.isEmpty())
        return;
    if (m_folder) {
        const QString name = lastPathComponent(m_original);
        if (!platform::entryExistsIn(*m_folder, name))
            (void)platform::renameNoReplaceAt(m_folder->descriptor(), lastPathComponent(m_hidden), m_folder->descriptor(),
                                              name, m_original);
    } else if (!platform::entryExists(m_original)) {
        (void)platform::renameNoReplaceUnchecked(m_hidden, m_original);
    }
    m_hidden.clear();
}

void OverwriteSetAside::discard()
{
    if (m_hidden.isEmpty())
        return;
    if (!m_folder) {
        (void)platform::removeEntry(m_hidden);
    } else if (platform::injectedFault(platform::FileOperation::remove) == 0 &&
               ::unlinkat(m_folder->descriptor(), QFile::encodeName(lastPathComponent(m_hidden)).constData(), 0) != 0 &&
               errno == EISDIR) {
        // A folder stood at the name: it goes with what it holds, from where
        // the held folder really is.
        (void)platform::removeEntry(pathInFolder(m_folder->realPath(), lastPathComponent(m_hidden)));
    }
    m_hidden.clear();
}

} // namespace rc
