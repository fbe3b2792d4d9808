#include "crossindex/NameSizeIndex.h"

#include "core/UsageKeys.h"

namespace rc {
namespace {

// A fixed seed: the digests must not change within the process, and the
// hash table's own seed is applied again to them.
constexpr size_t kSeed = 0;

QString keyOf(const MediaSourceReference &reference)
{
    return usageNameSizeKey(reference.fileName, reference.sizeBytes);
}

} // namespace

std::optional<NameSizeIndex::Digest> NameSizeIndex::digestOf(const QString &fileName, qint64 sizeBytes)
{
    if (sizeBytes < 1)
        return std::nullopt;
    // The key's text lives only for the hash: freed at once, its block is
    // the next key's, so it leaves no hole between what the index keeps.
    return digestOfKey(usageNameSizeKey(fileName, sizeBytes));
}

NameSizeIndex::Digest NameSizeIndex::digestOfKey(QStringView key)
{
    return Digest(qHash(key, kSeed));
}

QList<MediaSourceReference> NameSizeIndex::references(const QString &key) const
{
    const auto found = m_lists.constFind(digestOfKey(key));
    if (found == m_lists.cend())
        return {};
    const QList<MediaSourceReference> &list = *found;
    qsizetype matching = 0;
    for (const MediaSourceReference &reference : list)
        matching += keyOf(reference) == key ? 1 : 0;
    if (matching == list.size())
        return list;
    QList<MediaSourceReference> only;
    only.reserve(matching);
    for (const MediaSourceReference &reference : list)
        if (keyOf(reference) == key)
            only.append(reference);
    return only;
}

bool NameSizeIndex::contains(const QString &key) const
{
    const auto found = m_lists.constFind(digestOfKey(key));
    if (found == m_lists.cend())
        return false;
    for (const MediaSourceReference &reference : *found)
        if (keyOf(reference) == key)
            return true;
    return false;
}

QSet<QString> NameSizeIndex::keys() const
{
    QSet<QString> keys;
    keys.reserve(m_lists.size());
    for (const QList<MediaSourceReference> &list : m_lists)
        for (const MediaSourceReference &reference : list)
            keys.insert(keyOf(reference));
    return keys;
}

void NameSizeIndex::append(Digest digest, const QList<MediaSourceReference> &one)
{
    auto it = m_lists.find(digest);
    if (it == m_lists.end())
        m_lists.insert(digest, one);
    else
        it->append(one.constFirst()); // a list of its own from here on
}

void NameSizeIndex::dropLibrary(Digest digest, const QString &libraryPath)
{
    auto it = m_lists.find(digest);
    if (it == m_lists.end())
        return; // a digest the library listed twice, already handled
    const bool alone = it->size() == 1 && it->constFirst().libraryPath == libraryPath;
    if (!alone)
        it->removeIf([&](const MediaSourceReference &reference) { return reference.libraryPath == libraryPath; });
    if (alone || it->isEmpty())
        m_lists.erase(it);
}

} // namespace rc
