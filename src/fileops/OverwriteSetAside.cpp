#include "fileops/OverwriteSetAside.h"

#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"

#include <QFileInfo>
#include <QUuid>

namespace rc {

std::expected<OverwriteSetAside, FileError> OverwriteSetAside::of(const QString &path)
{
    OverwriteSetAside aside;
    if (!platform::entryExists(path))
        return aside;
    const QFileInfo info(path);
    const QString hidden = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".rc-replaced-") +
                           QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (auto moved = platform::moveEntryNoReplace(path, hidden); !moved)
        return std::unexpected(moved.error());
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
