#include "fileops/OverwriteSetAside.h"

#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"

#include <cerrno>

namespace rc {

std::expected<OverwriteSetAside, FileError> OverwriteSetAside::of(const QString &path)
{
    OverwriteSetAside aside;
    if (!platform::entryExists(path))
        return aside;
    QString hidden;
    for (int attempt = 0;; ++attempt) {
        hidden = platform::hiddenNameBeside(path, QStringLiteral("replaced"));
        auto moved = platform::moveEntryNoReplace(path, hidden);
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
    if (!m_hidden.isEmpty() && !platform::entryExists(m_original))
        (void)platform::renameNoReplaceUnchecked(m_hidden, m_original);
    m_hidden.clear();
}

void OverwriteSetAside::discard()
{
    if (!m_hidden.isEmpty())
        (void)platform::removeEntry(m_hidden);
    m_hidden.clear();
}

} // namespace rc
