// Recording and forgetting where files were seen. The batches are applied
// on the tracker's update thread, one operation after another in the order
// they were issued, so that a removal issued before a record never takes
// the record's location away (a refresh forgets its folder and then records
// what the new scan found), and the main thread only schedules the write
// once an operation has landed. Each item takes the state lock once, so
// lookups on other threads run between the items of a batch.

#include "usage/FileDuplicationTracker.h"

#include "core/UnicodeText.h"
#include "platform/WhenFinished.h"
#include "usage/BackgroundWork.h"
#include "usage/DuplicationKeys.h"

#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace rc {

void FileDuplicationTracker::afterRemovalLocked(const QString &key, FileDuplicationInfo record)
{
    if (record.locations.isEmpty()) {
        m_duplications.remove(key);
        m_lruCache.removeValue(key);
        m_deletedKeys.insert(key);
        m_dirtyKeys.remove(key);
        return;
    }
    m_duplications.insert(key, CompactDuplicationRecord(record));
    m_lruCache.setValue(key, std::move(record), kLruCost);
    m_dirtyKeys.insert(key);
}

// ---- the update thread ------------------------------------------------------------------------

template<typename Job>
QFuture<std::invoke_result_t<Job, quint64>> FileDuplicationTracker::issue(Job job)
{
    m_pendingUpdates.fetch_add(1, std::memory_order_acq_rel);
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_stateLock);
        generation = m_clearGeneration;
    }
    return QtConcurrent::run(&m_updates, [this, job = std::move(job), generation] {
        struct Done {
            std::atomic<int> &pending;
            ~Done() { pending.fetch_sub(1, std::memory_order_acq_rel); }
        } done{m_pendingUpdates};
        return job(generation);
    });
}

bool FileDuplicationTracker::clearedSinceLocked(quint64 generation) const
{
    return m_clearGeneration != generation;
}

void FileDuplicationTracker::waitForUpdates()
{
    m_updates.waitForDone();
}

// ---- recording ---------------------------------------------------------------------------------

QString FileDuplicationTracker::identityKey(const FileIdentity &identity)
{
    return duplicationIdentityKey(identity.name, identity.sizeBytes);
}

void FileDuplicationTracker::recordLocationLocked(const QString &key, const FileIdentity &identity,
                                                  const FileLocation &location, const QDateTime &now)
{
    const auto found = m_duplications.constFind(key);
    FileDuplicationInfo record =
        found != m_duplications.cend() ? found->expanded() : FileDuplicationInfo{identity, {}, now, now};
    record.upsertLocation(location, now);
    m_duplications.insert(key, CompactDuplicationRecord(record));
    m_lruCache.setValue(key, std::move(record), kLruCost);
    m_dirtyKeys.insert(key);
}

void FileDuplicationTracker::recordLocation(const FileIdentity &identity, const FileLocation &location)
{
    if (m_factoryResetInProgress || isInBundleLocation(location.absolutePath))
        return;
    const QString key = duplicationIdentityKey(identity.name, identity.sizeBytes);
    const QDateTime now = m_clock.now();
    if (m_pendingUpdates.load(std::memory_order_acquire) == 0) {
        // Nothing issued before it is still on its way: it lands at once.
        {
            QMutexLocker lock(&m_stateLock);
            recordLocationLocked(key, identity, location, now);
        }
        scheduleSave();
        return;
    }
    // Behind the operations issued before it, as a batch would be.
    QFuture<void> recording = issue([this, key, identity, location, now](quint64 generation) {
        QMutexLocker lock(&m_stateLock);
        if (!clearedSinceLocked(generation))
            recordLocationLocked(key, identity, location, now);
    });
    platform::whenFinished(recording, this, [this] { scheduleSave(); });
}

void FileDuplicationTracker::applyRecordLocations(const QList<IdentifiedLocation> &pairs, const QDateTime &now,
                                                  quint64 generation)
{
    QSet<QString> touched;
    for (const IdentifiedLocation &pair : pairs) {
        if (isInBundleLocation(pair.location.absolutePath))
            continue;
        const QString key =
            pair.key.isEmpty() ? duplicationIdentityKey(pair.identity.name, pair.identity.sizeBytes) : pair.key;
        QMutexLocker lock(&m_stateLock);
        if (clearedSinceLocked(generation))
            return;
        auto found = m_duplications.find(key);
        if (found != m_duplications.end()) {
            FileDuplicationInfo record = found->expanded();
            record.upsertLocation(pair.location, now);
            *found = CompactDuplicationRecord(record);
        } else {
            m_duplications.insert(key, CompactDuplicationRecord(FileDuplicationInfo{pair.identity, {pair.location}, now, now}));
        }
        m_dirtyKeys.insert(key);
        touched.insert(key);
    }
    {
        QMutexLocker lock(&m_stateLock);
        if (clearedSinceLocked(generation))
            return;
        // Only the last kLruMaxEntries of a larger batch can stay in the second
        // level, and they push every older entry out: the rest are not
        // expanded for it (50,000 of them held the lock for a hundred ms).
        const qsizetype skipped = std::max<qsizetype>(0, touched.size() - kLruMaxEntries);
        if (skipped > 0)
            m_lruCache.removeAll();
        QList<LRUCache<QString, FileDuplicationInfo>::Item> items;
        items.reserve(touched.size() - skipped);
        qsizetype seen = 0;
        for (const QString &key : std::as_const(touched)) {
            if (seen++ < skipped)
                continue;
            if (const auto found = m_duplications.constFind(key); found != m_duplications.cend())
                items.append({key, found->expanded(), kLruCost});
        }
        m_lruCache.setValues(std::move(items));
    }
    enforceEntryLimit(generation);
}

QCoro::Task<> FileDuplicationTracker::runRecordLocations(QList<IdentifiedLocation> pairs)
{
    QPointer<FileDuplicationTracker> self(this);
    const QDateTime now = m_clock.now();
    QFuture<void> recording = issue([this, pairs = std::move(pairs), now](quint64 generation) {
        applyRecordLocations(pairs, now, generation);
    });
    co_await recording;
    co_await nextTurn();
    if (self)
        scheduleSave(); // also when every pair was skipped
}

// ---- forgetting ----------------------------------------------------------------------------------

QCoro::Task<> FileDuplicationTracker::runRemoveIdentities(QList<FileIdentity> identities)
{
    QPointer<FileDuplicationTracker> self(this);
    QFuture<qsizetype> removing = issue([this, identities = std::move(identities)](quint64 generation) {
        qsizetype removed = 0;
        for (const FileIdentity &identity : identities) {
            const QString key = duplicationIdentityKey(identity.name, identity.sizeBytes);
            QMutexLocker lock(&m_stateLock);
            if (clearedSinceLocked(generation))
                break;
            // Before the load a record not held yet may still be in the file:
            // marked deleted, the load leaves it out.
            if (!m_hasLoaded) {
                m_deletedKeys.insert(key);
                m_dirtyKeys.remove(key);
            }
            if (m_duplications.remove(key)) {
                m_lruCache.removeValue(key);
                m_deletedKeys.insert(key);
                m_dirtyKeys.remove(key);
                ++removed;
            }
        }
        return removed;
    });
    const qsizetype removed = co_await removing;
    co_await nextTurn();
    if (self && removed > 0)
        scheduleSave();
}

QCoro::Task<> FileDuplicationTracker::runRemoveLocations(QList<LocationRemoval> items)
{
    QPointer<FileDuplicationTracker> self(this);
    QFuture<bool> removing = issue([this, items = std::move(items)](quint64 generation) {
        {
            QMutexLocker lock(&m_stateLock);
            if (!m_hasLoaded && !clearedSinceLocked(generation))
                m_locationRemovalsBeforeLoad.append(items); // applied again to what the load reads
        }
        bool changed = false;
        for (const LocationRemoval &item : items) {
            const QString key = duplicationIdentityKey(item.name, item.sizeBytes);
            QMutexLocker lock(&m_stateLock);
            if (clearedSinceLocked(generation))
                break;
            if (const auto found = m_duplications.constFind(key); found != m_duplications.cend()) {
                FileDuplicationInfo record = found->expanded();
                const qsizetype removed = record.locations.removeIf([&](const FileLocation &location) {
                    return canonicallyEqual(location.absolutePath, item.absolutePath);
                });
                if (removed > 0) {
                    afterRemovalLocked(key, std::move(record));
                    changed = true;
                }
            }
        }
        return changed;
    });
    const bool changed = co_await removing;
    co_await nextTurn();
    if (self && changed)
        scheduleSave();
}

template<typename Matches>
FileDuplicationTracker::MatchRemoval FileDuplicationTracker::removeMatchingLocations(const Matches &matches,
                                                                                    quint64 generation)
{
    // The keys held when the operation starts: records added meanwhile are
    // not visited, records removed meanwhile are skipped.
    QStringList keys;
    {
        QMutexLocker lock(&m_stateLock);
        if (clearedSinceLocked(generation))
            return {};
        keys = m_duplications.keys();
    }
    MatchRemoval out;
    for (const QString &key : std::as_const(keys)) {
        QMutexLocker lock(&m_stateLock);
        if (clearedSinceLocked(generation))
            break;
        if (const auto found = m_duplications.constFind(key); found != m_duplications.cend()) {
            FileDuplicationInfo record = found->expanded();
            const qsizetype gone = record.locations.removeIf(matches);
            if (gone > 0) {
                out.removed += gone;
                afterRemovalLocked(key, std::move(record));
                out.changed = true;
            }
        }
    }
    return out;
}

QCoro::Task<qsizetype> FileDuplicationTracker::finishMatchRemoval(QFuture<MatchRemoval> removing)
{
    QPointer<FileDuplicationTracker> self(this);
    const MatchRemoval result = co_await removing;
    co_await nextTurn();
    if (self && result.changed)
        scheduleSave();
    co_return result.removed;
}

QCoro::Task<qsizetype> FileDuplicationTracker::runRemoveLocationsUnderFolder(QString folderPath)
{
    QFuture<MatchRemoval> removing = issue([this, folderPath = std::move(folderPath)](quint64 generation) {
        {
            QMutexLocker lock(&m_stateLock);
            if (!m_hasLoaded && !clearedSinceLocked(generation))
                m_folderRemovalsBeforeLoad.append(folderPath);
        }
        // "Shoot2" is a sibling of "Shoot": only the folder itself and what
        // lies below "<folder>/" go.
        return removeMatchingLocations(
            [&folderPath](const FileLocation &location) { return isLocationUnderFolder(location.absolutePath, folderPath); },
            generation);
    });
    return finishMatchRemoval(std::move(removing));
}

QCoro::Task<qsizetype> FileDuplicationTracker::purgeInBundleLocations()
{
    if (m_factoryResetInProgress)
        co_return 0;
    QFuture<MatchRemoval> removing = issue([this](quint64 generation) {
        return removeMatchingLocations(
            [](const FileLocation &location) { return isInBundleLocation(location.absolutePath); }, generation);
    });
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<qsizetype> finishing = finishMatchRemoval(std::move(removing));
    co_return co_await std::move(finishing);
}

void FileDuplicationTracker::purgeInBundleLocationsIfNeeded()
{
    {
        QMutexLocker lock(&m_stateLock);
        if (m_didPurgeInBundleThisSession)
            return;
        m_didPurgeInBundleThisSession = true;
    }
    purgeInBundleLocations(); // lands on the update thread; the caller's lists load meanwhile
}

} // namespace rc
