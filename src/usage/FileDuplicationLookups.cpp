// The lookups of the duplicate tracker: any thread, the state lock held for
// the whole call. A record found only in the second level or under its older
// key is copied back into the map under the current key (without marking it
// changed: it reaches the file with the next write that a change causes).

#include "usage/FileDuplicationTracker.h"

#include "core/JsonCoding.h"
#include "core/UnicodeText.h"
#include "usage/DuplicationKeys.h"

namespace rc {

FileDuplicationTracker::LookupKeys FileDuplicationTracker::lookupKeys(const QString &name, qint64 sizeBytes)
{
    return {duplicationIdentityKey(name, sizeBytes), legacyDuplicationKey(name, sizeBytes)};
}

std::optional<QList<FileLocation>> FileDuplicationTracker::findLocationsLocked(const LookupKeys &keys) const
{
    const QString &key = keys.key;
    if (const auto found = m_duplications.constFind(key); found != m_duplications.cend())
        return found->expanded().locations;
    if (std::optional<FileDuplicationInfo> cached = m_lruCache.value(key)) {
        m_duplications.insert(key, CompactDuplicationRecord(*cached));
        return cached->locations;
    }
    const QString &legacy = keys.legacy;
    if (legacy == key)
        return std::nullopt;
    std::optional<FileDuplicationInfo> older;
    if (const auto found = m_duplications.constFind(legacy); found != m_duplications.cend())
        older = found->expanded();
    else
        older = m_lruCache.value(legacy);
    if (!older)
        return std::nullopt;
    m_duplications.insert(key, CompactDuplicationRecord(*older));
    m_lruCache.setValue(key, *older, kLruCost);
    return older->locations;
}

QList<FileLocation> FileDuplicationTracker::locationsForKey(const QString &name, qint64 sizeBytes) const
{
    // The keys (a normalization of the name) are made before the lock: the
    // look-ups of many threads then wait for each other only for the
    // dictionary reads.
    const LookupKeys keys = lookupKeys(name, sizeBytes);
    QMutexLocker lock(&m_stateLock);
    return findLocationsLocked(keys).value_or(QList<FileLocation>());
}

QList<QList<FileLocation>> FileDuplicationTracker::locationsForIdentities(const QList<FileIdentity> &identities) const
{
    QList<LookupKeys> keys;
    keys.reserve(identities.size());
    for (const FileIdentity &identity : identities)
        keys.append(lookupKeys(identity.name, identity.sizeBytes));
    QList<QList<FileLocation>> out;
    out.reserve(identities.size());
    QMutexLocker lock(&m_stateLock);
    for (const LookupKeys &key : std::as_const(keys))
        out.append(findLocationsLocked(key).value_or(QList<FileLocation>()));
    return out;
}

QHash<QString, QList<FileLocation>> FileDuplicationTracker::locationsForFiles(const QList<FileIdentityEntry> &files) const
{
    QHash<QString, QList<FileLocation>> out;
    if (files.isEmpty())
        return out;
    QList<LookupKeys> keys;
    keys.reserve(files.size());
    for (const FileIdentityEntry &file : files)
        keys.append(lookupKeys(file.identity.name, file.identity.sizeBytes));
    QMutexLocker lock(&m_stateLock);
    out.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FileIdentityEntry &file = files.at(i);
        std::optional<QList<FileLocation>> locations = findLocationsLocked(keys.at(i));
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
