#include "fileops/SameFileIndex.h"

#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "core/UsageKeys.h"
#include "platform/SymbolicLink.h"

#include <algorithm>

namespace rc {
namespace {

// The kernel gives up on a chain of links after 40 as well.
constexpr int kMaxLinkHops = 40;

struct Whereabouts {
    std::optional<platform::EntryIdentity> file;
    std::optional<SameFileIndex::Place> place;
};

Whereabouts whereabouts(const QString &path, SameFileIndex::FolderIdentities *folders = nullptr)
{
    QString current = standardizedPath(path);
    // Nothing stands in a folder that is not there, not even a link.
    if (folders && !folders->of(parentFolderPath(current)))
        return {};
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const auto destination = platform::symbolicLinkDestination(current);
        if (!destination)
            break;
        current = resolveSymlinkDestinationPath(*destination, current);
    }
    Whereabouts out;
    out.file = platform::entryIdentity(current);
    const qsizetype slash = current.lastIndexOf(u'/');
    if (slash < 0 || slash == current.size() - 1)
        return out;
    const QString folderPath = slash == 0 ? QStringLiteral("/") : current.left(slash);
    if (const auto folder = folders ? folders->of(folderPath) : platform::entryIdentity(folderPath))
        out.place = SameFileIndex::Place{*folder, current.mid(slash + 1)};
    return out;
}

} // namespace

size_t qHash(const SameFileIndex::Place &place, size_t seed) noexcept
{
    return qHash(place.folder, seed) ^ qHash(place.name, seed * 31 + 11);
}

SameFileIndex::SameFileIndex(const QStringList &files)
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString text = standardizedPath(files[i]);
        if (text.isEmpty())
            continue;
        // Canonically equivalent spellings (a decomposed name on disk, the
        // composed one in a link) are one text.
        m_byText.insert(usagePathKey(text), i);
        const Whereabouts where = whereabouts(text);
        if (where.file)
            m_byFile.insert(*where.file, i);
        if (where.place)
            m_byPlace.insert(*where.place, i);
    }
}

std::optional<platform::EntryIdentity> SameFileIndex::FolderIdentities::of(const QString &folder)
{
    const auto known = m_known.constFind(folder);
    if (known != m_known.cend())
        return *known;
    const auto identity = platform::entryIdentity(folder);
    m_known.insert(folder, identity);
    return identity;
}

QList<qsizetype> SameFileIndex::positionsOf(const QString &path) const { return positionsOf(path, nullptr); }

QList<qsizetype> SameFileIndex::positionsOf(const QString &path, FolderIdentities *folders) const
{
    const QString text = standardizedPath(path);
    if (isEmpty() || text.isEmpty())
        return {};
    QList<qsizetype> found = m_byText.values(usagePathKey(text));
    const Whereabouts where = whereabouts(text, folders);
    if (where.file)
        found += m_byFile.values(*where.file);
    if (where.place)
        found += m_byPlace.values(*where.place);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool SameFileIndex::leadsToAny(const QString &path) const
{
    const QString text = standardizedPath(path);
    if (isEmpty() || text.isEmpty())
        return false;
    if (m_byText.contains(usagePathKey(text)))
        return true;
    const Whereabouts where = whereabouts(text);
    return (where.file && m_byFile.contains(*where.file)) || (where.place && m_byPlace.contains(*where.place));
}

QList<qsizetype> SameFileIndex::positionsOfLinkTarget(const FCPMediaFile &link) const
{
    if (!link.symlinkTarget || link.symlinkTarget->isEmpty())
        return {};
    return positionsOf(resolveSymlinkDestinationPath(*link.symlinkTarget, link.url));
}

QList<qsizetype> SameFileIndex::positionsOfLinkTarget(const FCPMediaFile &link, FolderIdentities &folders) const
{
    if (!link.symlinkTarget || link.symlinkTarget->isEmpty())
        return {};
    return positionsOf(resolveSymlinkDestinationPath(*link.symlinkTarget, link.url), &folders);
}

bool SameFileIndex::linkLeadsToAny(const FCPMediaFile &link) const
{
    if (!link.symlinkTarget || link.symlinkTarget->isEmpty())
        return false;
    return leadsToAny(resolveSymlinkDestinationPath(*link.symlinkTarget, link.url));
}

bool SameFileIndex::sameFile(const QString &a, const QString &b)
{
    return SameFileIndex(QStringList{a}).leadsToAny(b);
}

} // namespace rc
