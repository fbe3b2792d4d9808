#include "usage/DuplicationRecords.h"

#include "core/JsonCoding.h"
#include "core/UnicodeText.h"
#include "usage/DuplicationKeys.h"

namespace rc {
namespace {

template<typename Matches>
void removeMatchingLocationsLocked(DuplicationRecords &records, Matches matches)
{
    const QStringList keys = records.map.keys();
    for (const QString &key : keys) {
        FileDuplicationInfo record = records.map.value(key).expanded();
        if (record.locations.removeIf(matches) > 0)
            records.afterRemovalLocked(key, std::move(record));
    }
}

} // namespace

DuplicationRecords::LookupKeys DuplicationRecords::lookupKeys(const QString &name, qint64 sizeBytes)
{
    return {duplicationIdentityKey(name, sizeBytes), legacyDuplicationKey(name, sizeBytes)};
}

std::optional<QList<FileLocation>> DuplicationRecords::findLocationsLocked(const LookupKeys &keys) const
{
    const QString &key = keys.key;
    if (const auto found = map.constFind(key); found != map.cend())
        return found->expanded().locations;
    if (std::optional<FileDuplicationInfo> cached = secondLevel.value(key)) {
        map.insert(key, CompactDuplicationRecord(*cached));
        return cached->locations;
    }
    const QString &legacy = keys.legacy;
    if (legacy == key)
        return std::nullopt;
    std::optional<FileDuplicationInfo> older;
    if (const auto found = map.constFind(legacy); found != map.cend())
        older = found->expanded();
    else
        older = secondLevel.value(legacy);
    if (!older)
        return std::nullopt;
    map.insert(key, CompactDuplicationRecord(*older));
    secondLevel.setValue(key, *older, kLruCost);
    return older->locations;
}

QList<FileLocation> DuplicationRecords::locationsForKey(const QString &name, qint64 sizeBytes) const
{
    // The keys (a normalization of the name) are made before the lock: the
    // look-ups of many threads then wait for each other only for the
    // dictionary reads.
    const LookupKeys keys = lookupKeys(name, sizeBytes);
    QMutexLocker lock(&mutex);
    return findLocationsLocked(keys).value_or(QList<FileLocation>());
}

QList<QList<FileLocation>> DuplicationRecords::locationsForIdentities(const QList<FileIdentity> &identities) const
{
    QList<LookupKeys> keys;
    keys.reserve(identities.size());
    for (const FileIdentity &identity : identities)
        keys.append(lookupKeys(identity.name, identity.sizeBytes));
    QList<QList<FileLocation>> out;
    out.reserve(identities.size());
    QMutexLocker lock(&mutex);
    for (const LookupKeys &key : std::as_const(keys))
        out.append(findLocationsLocked(key).value_or(QList<FileLocation>()));
    return out;
}

QHash<QString, QList<FileLocation>> DuplicationRecords::locationsForFiles(const QList<FileIdentityEntry> &files) const
{
    QHash<QString, QList<FileLocation>> out;
    if (files.isEmpty())
        return out;
    QList<LookupKeys> keys;
    keys.reserve(files.size());
    for (const FileIdentityEntry &file : files)
        keys.append(lookupKeys(file.identity.name, file.identity.sizeBytes));
    QMutexLocker lock(&mutex);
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

void DuplicationRecords::afterRemovalLocked(const QString &key, FileDuplicationInfo record)
{
    if (record.locations.isEmpty()) {
        map.remove(key);
        secondLevel.removeValue(key);
        deletedKeys.insert(key);
        dirtyKeys.remove(key);
        return;
    }
    map.insert(key, CompactDuplicationRecord(record));
    secondLevel.setValue(key, std::move(record), kLruCost);
    dirtyKeys.insert(key);
}

void DuplicationRecords::recordLocationLocked(const QString &key, const FileIdentity &identity,
                                              const FileLocation &location, const QDateTime &now)
{
    const auto found = map.constFind(key);
    FileDuplicationInfo record = found != map.cend() ? found->expanded() : FileDuplicationInfo{identity, {}, now, now};
    record.upsertLocation(location, now);
    map.insert(key, CompactDuplicationRecord(record));
    secondLevel.setValue(key, std::move(record), kLruCost);
    dirtyKeys.insert(key);
}

DuplicationRecords::TakenChanges DuplicationRecords::takeChanges()
{
    QMutexLocker lock(&mutex);
    TakenChanges taken;
    taken.dirty = std::exchange(dirtyKeys, {});
    taken.deleted = std::exchange(deletedKeys, {});
    taken.map = map;
    return taken;
}

void DuplicationRecords::restoreChanges(const TakenChanges &taken)
{
    QMutexLocker lock(&mutex);
    dirtyKeys.unite(taken.dirty);
    deletedKeys.unite(taken.deleted);
}

void DuplicationRecords::applyRemovalsBeforeLoadLocked()
{
    for (const LocationRemoval &item : std::as_const(locationRemovalsBeforeLoad)) {
        const QString key = duplicationIdentityKey(item.name, item.sizeBytes);
        const auto found = map.constFind(key);
        if (found == map.cend())
            continue;
        FileDuplicationInfo record = found->expanded();
        if (record.locations.removeIf([&](const FileLocation &location) {
                return canonicallyEqual(location.absolutePath, item.absolutePath);
            }) > 0)
            afterRemovalLocked(key, std::move(record));
    }
    for (const QString &folder : std::as_const(folderRemovalsBeforeLoad))
        removeMatchingLocationsLocked(*this, [&](const FileLocation &location) {
            return isLocationUnderFolder(location.absolutePath, folder);
        });
    locationRemovalsBeforeLoad.clear();
    folderRemovalsBeforeLoad.clear();
}

} // namespace rc
