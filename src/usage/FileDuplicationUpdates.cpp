// Recording and forgetting where files were seen. Every operation runs on
// the main thread and takes the state lock once per item, never across a
// yield, so lookups on other threads run between the items of a batch.

#include "usage/FileDuplicationTracker.h"

#include "core/Continuation.h"
#include "core/UnicodeText.h"
#include "usage/DuplicationKeys.h"

#include <QPointer>
#include <QtConcurrent>

namespace rc {
namespace {

// Lets the other main-thread work of this turn run before the batch goes on.
auto yieldToEventLoop()
{
    return suspendUntilResumed([](Continuation continuation) { continuation.resume(); });
}

bool isYieldPoint(qsizetype index)
{
    return index % FileDuplicationTracker::kYieldEvery == FileDuplicationTracker::kYieldEvery - 1;
}

} // namespace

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

// ---- recording ---------------------------------------------------------------------------------

QString FileDuplicationTracker::identityKey(const FileIdentity &identity)
{
    return duplicationIdentityKey(identity.name, identity.sizeBytes);
}

void FileDuplicationTracker::recordLocation(const FileIdentity &identity, const FileLocation &location)
{
    if (m_factoryResetInProgress || isInBundleLocation(location.absolutePath))
        return;
    const QString key = duplicationIdentityKey(identity.name, identity.sizeBytes);
    const QDateTime now = m_clock.now();
    {
        QMutexLocker lock(&m_stateLock);
        const auto found = m_duplications.constFind(key);
        FileDuplicationInfo record =
            found != m_duplications.cend() ? found->expanded() : FileDuplicationInfo{identity, {}, now, now};
        record.upsertLocation(location, now);
        m_duplications.insert(key, CompactDuplicationRecord(record));
        m_lruCache.setValue(key, std::move(record), kLruCost);
        m_dirtyKeys.insert(key);
    }
    scheduleSave();
}

QCoro::Task<> FileDuplicationTracker::runRecordLocations(QList<IdentifiedLocation> pairs)
{
    QPointer<FileDuplicationTracker> self(this);
    QSet<QString> touched;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const IdentifiedLocation &pair = pairs.at(i);
        if (isInBundleLocation(pair.location.absolutePath))
            continue;
        const QString key =
            pair.key.isEmpty() ? duplicationIdentityKey(pair.identity.name, pair.identity.sizeBytes) : pair.key;
        const QDateTime now = m_clock.now();
        {
            QMutexLocker lock(&m_stateLock);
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
        if (isYieldPoint(i)) {
            co_await yieldToEventLoop();
            if (!self)
                co_return;
        }
    }
    {
        QMutexLocker lock(&m_stateLock);
        QList<LRUCache<QString, FileDuplicationInfo>::Item> items;
        items.reserve(touched.size());
        for (const QString &key : std::as_const(touched))
            if (const auto found = m_duplications.constFind(key); found != m_duplications.cend())
                items.append({key, found->expanded(), kLruCost});
        m_lruCache.setValues(std::move(items));
    }
    {
        QMutexLocker lock(&m_stateLock);
        enforceEntryLimitLocked();
    }
    scheduleSave();
}

// ---- forgetting ----------------------------------------------------------------------------------

QCoro::Task<> FileDuplicationTracker::runRemoveIdentities(QList<FileIdentity> identities)
{
    QPointer<FileDuplicationTracker> self(this);
    qsizetype removed = 0;
    for (qsizetype i = 0; i < identities.size(); ++i) {
        const QString key = duplicationIdentityKey(identities.at(i).name, identities.at(i).sizeBytes);
        {
            QMutexLocker lock(&m_stateLock);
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
        if (isYieldPoint(i)) {
            co_await yieldToEventLoop();
            if (!self)
                co_return;
        }
    }
    if (removed > 0)
        scheduleSave();
}

QCoro::Task<> FileDuplicationTracker::runRemoveLocations(QList<LocationRemoval> items)
{
    QPointer<FileDuplicationTracker> self(this);
    {
        QMutexLocker lock(&m_stateLock);
        if (!m_hasLoaded)
            m_locationRemovalsBeforeLoad.append(items); // applied again to what the load reads
    }
    bool changed = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LocationRemoval &item = items.at(i);
        const QString key = duplicationIdentityKey(item.name, item.sizeBytes);
        {
            QMutexLocker lock(&m_stateLock);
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
        if (isYieldPoint(i)) {
            co_await yieldToEventLoop();
            if (!self)
                co_return;
        }
    }
    if (changed)
        scheduleSave();
}

template<typename Matches>
QCoro::Task<qsizetype> FileDuplicationTracker::removeMatchingLocations(Matches matches)
{
    QPointer<FileDuplicationTracker> self(this);
    QStringList keys;
    {
        QMutexLocker lock(&m_stateLock);
        keys = m_duplications.keys();
    }
    qsizetype removed = 0;
    bool changed = false;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        {
            QMutexLocker lock(&m_stateLock);
            if (const auto found = m_duplications.constFind(keys.at(i)); found != m_duplications.cend()) {
                FileDuplicationInfo record = found->expanded();
                const qsizetype gone = record.locations.removeIf(matches);
                if (gone > 0) {
                    removed += gone;
                    afterRemovalLocked(keys.at(i), std::move(record));
                    changed = true;
                }
            }
        }
        if (isYieldPoint(i)) {
            co_await yieldToEventLoop();
            if (!self)
                co_return removed;
        }
    }
    if (changed)
        scheduleSave();
    co_return removed;
}

QCoro::Task<qsizetype> FileDuplicationTracker::runRemoveLocationsUnderFolder(QString folderPath)
{
    {
        QMutexLocker lock(&m_stateLock);
        if (!m_hasLoaded)
            m_folderRemovalsBeforeLoad.append(folderPath);
    }
    // "Shoot2" is a sibling of "Shoot": only the folder itself and what lies
    // below "<folder>/" go.
    const auto underFolder = [folderPath](const FileLocation &location) {
        return isLocationUnderFolder(location.absolutePath, folderPath);
    };
    co_return co_await removeMatchingLocations(underFolder);
}

QCoro::Task<qsizetype> FileDuplicationTracker::purgeInBundleLocations()
{
    if (m_factoryResetInProgress)
        co_return 0;
    const auto inBundle = [](const FileLocation &location) { return isInBundleLocation(location.absolutePath); };
    co_return co_await removeMatchingLocations(inBundle);
}

void FileDuplicationTracker::purgeInBundleLocationsIfNeeded()
{
    {
        QMutexLocker lock(&m_stateLock);
        if (m_didPurgeInBundleThisSession)
            return;
        m_didPurgeInBundleThisSession = true;
    }
    // Main thread: the purge yields between records, so the caller's lists
    // load meanwhile.
    QMetaObject::invokeMethod(this, [this] { purgeInBundleLocations(); }, Qt::QueuedConnection);
}

} // namespace rc
