#include "usage/DuplicationUpdates.h"

#include "core/UnicodeText.h"
#include "platform/WhenFinished.h"
#include "usage/BackgroundWork.h"
#include "usage/DuplicationKeys.h"

#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace rc {

DuplicationUpdates::DuplicationUpdates(DuplicationRecords &records, Clock &clock, std::function<void()> landed,
                                       QObject *parent)
    : QObject(parent), m_records(records), m_clock(clock), m_landed(std::move(landed))
{
    m_updates.setMaxThreadCount(1);
}

DuplicationUpdates::~DuplicationUpdates()
{
    m_updates.waitForDone();
}

// ---- the update thread ------------------------------------------------------------------------

template<typename Job>
QFuture<std::invoke_result_t<Job, quint64>> DuplicationUpdates::issue(Job job)
{
    m_pendingUpdates.fetch_add(1, std::memory_order_acq_rel);
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_records.mutex);
        generation = m_records.clearGeneration;
    }
    return QtConcurrent::run(&m_updates, [this, job = std::move(job), generation] {
        struct Done {
            std::atomic<int> &pending;
            ~Done() { pending.fetch_sub(1, std::memory_order_acq_rel); }
        } done{m_pendingUpdates};
        return job(generation);
    });
}

void DuplicationUpdates::waitForUpdates()
{
    m_updates.waitForDone();
}

// ---- recording ---------------------------------------------------------------------------------

void DuplicationUpdates::recordLocation(const FileIdentity &identity, const FileLocation &location)
{
    if (isInBundleLocation(location.absolutePath))
        return;
    const QString key = duplicationIdentityKey(identity.name, identity.sizeBytes);
    const QDateTime now = m_clock.now();
    if (m_pendingUpdates.load(std::memory_order_acquire) == 0) {
        // Nothing issued before it is still on its way: it lands at once.
        {
            QMutexLocker lock(&m_records.mutex);
            m_records.recordLocationLocked(key, identity, location, now);
        }
        m_landed();
        return;
    }
    // Behind the operations issued before it, as a batch would be.
    QFuture<void> recording = issue([this, key, identity, location, now](quint64 generation) {
        QMutexLocker lock(&m_records.mutex);
        if (!m_records.clearedSinceLocked(generation))
            m_records.recordLocationLocked(key, identity, location, now);
    });
    platform::whenFinished(recording, this, [this] { m_landed(); });
}

void DuplicationUpdates::applyRecordLocations(const QList<IdentifiedLocation> &pairs, const QDateTime &now,
                                                  quint64 generation)
{
    QSet<QString> touched;
    for (const IdentifiedLocation &pair : pairs) {
        if (isInBundleLocation(pair.location.absolutePath))
            continue;
        const QString key =
            pair.key.isEmpty() ? duplicationIdentityKey(pair.identity.name, pair.identity.sizeBytes) : pair.key;
        QMutexLocker lock(&m_records.mutex);
        if (m_records.clearedSinceLocked(generation))
            return;
        auto found = m_records.map.find(key);
        if (found != m_records.map.end()) {
            FileDuplicationInfo record = found->expanded();
            record.upsertLocation(pair.location, now);
            *found = CompactDuplicationRecord(record);
        } else {
            m_records.map.insert(key, CompactDuplicationRecord(FileDuplicationInfo{pair.identity, {pair.location}, now, now}));
        }
        m_records.dirtyKeys.insert(key);
        touched.insert(key);
    }
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.clearedSinceLocked(generation))
            return;
        // Only the last DuplicationRecords::kLruMaxEntries of a larger batch can stay in the second
        // level, and they push every older entry out: the rest are not
        // expanded for it (50,000 of them held the lock for a hundred ms).
        const qsizetype skipped = std::max<qsizetype>(0, touched.size() - DuplicationRecords::kLruMaxEntries);
        if (skipped > 0)
            m_records.secondLevel.removeAll();
        QList<LRUCache<QString, FileDuplicationInfo>::Item> items;
        items.reserve(touched.size() - skipped);
        qsizetype seen = 0;
        for (const QString &key : std::as_const(touched)) {
            if (seen++ < skipped)
                continue;
            if (const auto found = m_records.map.constFind(key); found != m_records.map.cend())
                items.append({key, found->expanded(), DuplicationRecords::kLruCost});
        }
        m_records.secondLevel.setValues(std::move(items));
    }
    enforceEntryLimit(generation);
}

QCoro::Task<> DuplicationUpdates::runRecordLocations(QList<IdentifiedLocation> pairs)
{
    QPointer<DuplicationUpdates> self(this);
    const QDateTime now = m_clock.now();
    QFuture<void> recording = issue([this, pairs = std::move(pairs), now](quint64 generation) {
        applyRecordLocations(pairs, now, generation);
    });
    co_await recording;
    co_await nextTurn();
    if (self)
        m_landed(); // also when every pair was skipped
}

// ---- forgetting ----------------------------------------------------------------------------------

QCoro::Task<> DuplicationUpdates::runRemoveIdentities(QList<FileIdentity> identities)
{
    QPointer<DuplicationUpdates> self(this);
    QFuture<qsizetype> removing = issue([this, identities = std::move(identities)](quint64 generation) {
        qsizetype removed = 0;
        for (const FileIdentity &identity : identities) {
            const QString key = duplicationIdentityKey(identity.name, identity.sizeBytes);
            QMutexLocker lock(&m_records.mutex);
            if (m_records.clearedSinceLocked(generation))
                break;
            // Before the load a record not held yet may still be in the file:
            // marked deleted, the load leaves it out.
            if (!m_records.hasLoaded) {
                m_records.deletedKeys.insert(key);
                m_records.dirtyKeys.remove(key);
            }
            if (m_records.map.remove(key)) {
                m_records.secondLevel.removeValue(key);
                m_records.deletedKeys.insert(key);
                m_records.dirtyKeys.remove(key);
                ++removed;
            }
        }
        return removed;
    });
    const qsizetype removed = co_await removing;
    co_await nextTurn();
    if (self && removed > 0)
        m_landed();
}

QCoro::Task<> DuplicationUpdates::runRemoveLocations(QList<LocationRemoval> items)
{
    QPointer<DuplicationUpdates> self(this);
    QFuture<bool> removing = issue([this, items = std::move(items)](quint64 generation) {
        {
            QMutexLocker lock(&m_records.mutex);
            if (!m_records.hasLoaded && !m_records.clearedSinceLocked(generation))
                m_records.locationRemovalsBeforeLoad.append(items); // applied again to what the load reads
        }
        bool changed = false;
        for (const LocationRemoval &item : items) {
            const QString key = duplicationIdentityKey(item.name, item.sizeBytes);
            QMutexLocker lock(&m_records.mutex);
            if (m_records.clearedSinceLocked(generation))
                break;
            if (const auto found = m_records.map.constFind(key); found != m_records.map.cend()) {
                FileDuplicationInfo record = found->expanded();
                const qsizetype removed = record.locations.removeIf([&](const FileLocation &location) {
                    return canonicallyEqual(location.absolutePath, item.absolutePath);
                });
                if (removed > 0) {
                    m_records.afterRemovalLocked(key, std::move(record));
                    changed = true;
                }
            }
        }
        return changed;
    });
    const bool changed = co_await removing;
    co_await nextTurn();
    if (self && changed)
        m_landed();
}

template<typename Matches>
DuplicationUpdates::MatchRemoval DuplicationUpdates::removeMatchingLocations(const Matches &matches,
                                                                                    quint64 generation)
{
    // The keys held when the operation starts: records added meanwhile are
    // not visited, records removed meanwhile are skipped.
    QStringList keys;
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.clearedSinceLocked(generation))
            return {};
        keys = m_records.map.keys();
    }
    MatchRemoval out;
    for (const QString &key : std::as_const(keys)) {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.clearedSinceLocked(generation))
            break;
        if (const auto found = m_records.map.constFind(key); found != m_records.map.cend()) {
            FileDuplicationInfo record = found->expanded();
            const qsizetype gone = record.locations.removeIf(matches);
            if (gone > 0) {
                out.removed += gone;
                m_records.afterRemovalLocked(key, std::move(record));
                out.changed = true;
            }
        }
    }
    return out;
}

QCoro::Task<qsizetype> DuplicationUpdates::finishMatchRemoval(QFuture<MatchRemoval> removing)
{
    QPointer<DuplicationUpdates> self(this);
    const MatchRemoval result = co_await removing;
    co_await nextTurn();
    if (self && result.changed)
        m_landed();
    co_return result.removed;
}

QCoro::Task<qsizetype> DuplicationUpdates::runRemoveLocationsUnderFolder(QString folderPath)
{
    QFuture<MatchRemoval> removing = issue([this, folderPath = std::move(folderPath)](quint64 generation) {
        {
            QMutexLocker lock(&m_records.mutex);
            if (!m_records.hasLoaded && !m_records.clearedSinceLocked(generation))
                m_records.folderRemovalsBeforeLoad.append(folderPath);
        }
        // "Shoot2" is a sibling of "Shoot": only the folder itself and what
        // lies below "<folder>/" go.
        return removeMatchingLocations(
            [&folderPath](const FileLocation &location) { return isLocationUnderFolder(location.absolutePath, folderPath); },
            generation);
    });
    return finishMatchRemoval(std::move(removing));
}

QCoro::Task<qsizetype> DuplicationUpdates::purgeInBundleLocations()
{
    QFuture<MatchRemoval> removing = issue([this](quint64 generation) {
        return removeMatchingLocations(
            [](const FileLocation &location) { return isInBundleLocation(location.absolutePath); }, generation);
    });
    return finishMatchRemoval(std::move(removing));
}

// ---- the entry limit ----

void DuplicationUpdates::enforceEntryLimit(quint64 generation)
{
    // Only records seen in one place go: a record seen in two places or more
    // is a known duplicate, which the next start must still know (a backed-up
    // drive of a million files keeps a million of them). Memory is bounded by
    // the records' compact form, not by forgetting them.
    QStringList single;
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.clearedSinceLocked(generation) || m_records.map.size() <= kMaxEntries)
            return;
        for (auto it = m_records.map.cbegin(); it != m_records.map.cend(); ++it)
            if (it->locationCount() < 2)
                single.append(it.key());
    }
    // Dropped in steps, each under its own hold of the lock: trimming 50,000
    // records at once kept every lookup (the page's duplicate answers, on
    // pool threads the window's painting needs too) waiting for tens of ms.
    constexpr qsizetype kStep = 1000;
    for (qsizetype from = 0; from < single.size(); from += kStep) {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.clearedSinceLocked(generation))
            return;
        for (qsizetype i = from; i < std::min(from + kStep, single.size()); ++i) {
            if (m_records.map.size() <= kTrimmedEntryCount)
                return;
            const auto found = m_records.map.constFind(single.at(i));
            if (found != m_records.map.cend() && found->locationCount() < 2)
                m_records.map.erase(found);
        }
    }
}

} // namespace rc
