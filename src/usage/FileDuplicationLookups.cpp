// The lookups of the duplicate tracker: any thread, the state lock held for
// the whole call. A record found only in the second level or under its older
// key is copied back into the map under the current key (without marking it
// changed: it reaches the file with the next write that a change causes).

#include "usage/FileDuplicationTracker.h"

#include "core/JsonCoding.h"
#include "core/UnicodeText.h"
#include "usage/DuplicationKeys.h"

namespace rc {

std::optional<QList<FileLocation>> FileDuplicationTracker::findLocationsLocked(const QString &name,
                                                                               qint64 sizeBytes) const
{
    const QString key = duplicationIdentityKey(name, sizeBytes);
    if (const auto found = m_duplications.constFind(key); found != m_duplications.cend())
        return found->locations;
    if (std::optional<FileDuplicationInfo> cached = m_lruCache.value(key)) {
        m_duplications.insert(key, *cached);
        return cached->locations;
    }
    const QString legacy = legacyDuplicationKey(name, sizeBytes);
    if (legacy == key)
        return std::nullopt;
    std::optional<FileDuplicationInfo> older;
    if (const auto found = m_duplications.constFind(legacy); found != m_duplications.cend())
        older = *found;
    else
        older = m_lruCache.value(legacy);
    if (!older)
        return std::nullopt;
    m_duplications.insert(key, *older);
    m_lruCache.setValue(key, *older, kLruCost);
    return older->locations;
}

QList<FileLocation> FileDuplicationTracker::locationsForKey(const QString &name, qint64 sizeBytes) const
{
    QMutexLocker lock(&m_stateLock);
    return findLocationsLocked(name, sizeBytes).value_or(QList<FileLocation>());
}

QHash<QString, QList<FileLocation>> FileDuplicationTracker::locationsForFiles(const QList<FileIdentityEntry> &files) const
{
    QHash<QString, QList<FileLocation>> out;
    if (files.isEmpty())
        return out;
    QMutexLocker lock(&m_stateLock);
    out.reserve(files.size());
    for (const FileIdentityEntry &file : files) {
        std::optional<QList<FileLocation>> locations = findLocationsLocked(file.identity.name, file.identity.sizeBytes);
        if (!locations || locations->isEmpty())
            continue;
        if (file.fingerprint) {
            // A location without a fingerprint may still be the same file.
            locations->removeIf([&](const FileLocation &location) {
                return location.contentFingerprint && !canonicallyEqual(*location.contentFingerprint, *file.fingerprint);
            });
        }
        if (!locations->isEmpty())
            out.insert(json::uuidText(file.fileId), *locations);
    }
    return out;
}

} // namespace rc
