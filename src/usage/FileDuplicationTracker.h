#pragma once

#include "core/Clock.h"
#include "core/LRUCache.h"
#include "crossindex/FileDuplicationView.h"
#include "model/CompactDuplicationRecord.h"
#include "model/FileDuplicationInfo.h"
#include "storage/AwaitableFileWriter.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include <qcoro/qcorotask.h>

namespace rc {

class Debouncer;

// Every place a file of each identity (name without the copy suffix, and
// size) has been seen, kept in memory with a second-level cache and in
// "file_duplication_cache.json".
//
// Threads: the record and removal operations are called on the main thread
// and land on the tracker's update thread, one after another in the order
// they were called (a removal called before a record never takes the
// record's location away), each item under its own hold of the lock; the
// main thread only schedules the write once an operation has landed (their
// tasks finish then). A single record lands at once when nothing called
// before it is still on its way. Saves run on the main thread, lookups on
// any thread. `m_stateLock` guards the map, the two changed-key sets, the
// purge flag and the clear generation; it is always taken before the second
// level's own lock (inside LRUCache), never the other way round, and never
// held across a file access.
//
// Writes: changes mark their keys and schedule one write 500 ms after the
// last of them, through one serial writer, which puts the records straight
// into the file off the main thread. A write that fails puts its keys back, so the next write
// (the next change, a flush, the termination) carries them. The termination
// flush writes whatever changed, an emptied map too: records deleted since
// the last write never come back at the next start.
//
// The entry limit: a batch record that leaves more than 50000 records trims
// the map towards 40000 by records seen in one place only; a record with two
// locations or more is never dropped by the limit.
class FileDuplicationTracker final : public QObject, public FileDuplicationView
{
    Q_OBJECT
public:
    static constexpr const char *kStorageFileName = "file_duplication_cache.json";
    static constexpr qsizetype kMaxDuplicationEntries = 50000;
    static constexpr qsizetype kTrimmedEntryCount = 40000;
    static constexpr qint64 kLruCost = 1024;
    static constexpr qint64 kLruMaxEntries = 5000;
    static constexpr qint64 kLruMaxBytes = 52428800;
    static constexpr std::chrono::milliseconds kSaveDelay{500};

    struct IdentifiedLocation {
        FileIdentity identity;
        FileLocation location;
        // The identity's key (identityKey), when the caller made it off the
        // main thread; empty: made while recording.
        QString key;
    };
    // The key an identity's record is held under.
    static QString identityKey(const FileIdentity &identity);
    struct LocationRemoval {
        QString name;
        qint64 sizeBytes = 0;
        QString absolutePath;
    };

    static FileDuplicationTracker &shared();

    // Reads no file; registers the termination flush and installs itself as
    // the index's view of the tracker while it lives.
    explicit FileDuplicationTracker(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~FileDuplicationTracker() override;
    Q_DISABLE_COPY_MOVE(FileDuplicationTracker)

    // ---- the store ---------------------------------------------------------------------------
    // Reads the file off the main thread. What was recorded or removed
    // before it finished is laid over what it read, so nothing recorded
    // during the start-up is lost.
    QCoro::Task<> loadAsync();
    void scheduleSave();
    void flushNow();
    // True when the file was written.
    QCoro::Task<bool> saveToDisk();
    void flushOnTerminate();
    void prepareForFactoryReset();
    void deleteStorageFile();

    // ---- records and removals (called on the main thread) -----------------------------------
    // (The batch operations hand their arguments to their coroutines as
    // named values: GCC 12 destroys a temporary passed straight to a
    // coroutine's by-value parameter twice.)
    void recordLocation(const FileIdentity &identity, const FileLocation &location);
    QCoro::Task<> recordLocations(const QList<IdentifiedLocation> &pairs) { return runRecordLocations(pairs); }
    QCoro::Task<> removeIdentities(const QList<FileIdentity> &identities) { return runRemoveIdentities(identities); }
    QCoro::Task<> removeLocations(const QList<LocationRemoval> &items) { return runRemoveLocations(items); }
    // Every location at the folder's path or below "<path>/". The number of
    // locations removed.
    QCoro::Task<qsizetype> removeLocationsUnderFolder(const QString &folderPath)
    {
        return runRemoveLocationsUnderFolder(folderPath);
    }
    QCoro::Task<qsizetype> purgeInBundleLocations();
    void purgeInBundleLocationsIfNeeded();

    // ---- lookups (any thread) -------------------------------------------------------------
    QList<FileLocation> locationsForKey(const QString &name, qint64 sizeBytes) const;
    // The locations of each identity, in order, under one hold of the lock:
    // threads looking up many identities side by side then wait for each
    // other once per list rather than once per identity.
    QList<QList<FileLocation>> locationsForIdentities(const QList<FileIdentity> &identities) const;
    QHash<QString, QList<FileLocation>> locationsForFiles(const QList<FileIdentityEntry> &files) const override;

    // ---- inspection -------------------------------------------------------------------------
    // Every record unpacked (tests; a large map costs its full size).
    QHash<QString, FileDuplicationInfo> duplications() const;
    qsizetype recordCount() const;
    QSet<QString> dirtyKeys() const;
    QSet<QString> deletedKeys() const;
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }
    bool hasPendingSave() const;
    bool secondLevelContains(const QString &key) const { return m_lruCache.contains(key); }
    QString storagePath() const { return m_writer.path(); }
    // Waits until every operation and write asked for so far has ended
    // (tests, shutdown).
    void waitForPendingWrites()
    {
        waitForUpdates();
        m_writer.waitForIdle();
    }
    // Blocks until every record and removal called so far has landed.
    void waitForUpdates();

private:
    struct TakenChanges {
        QSet<QString> dirty;
        QSet<QString> deleted;
        QHash<QString, CompactDuplicationRecord> map;
        bool any() const { return !dirty.isEmpty() || !deleted.isEmpty(); }
    };
    struct MatchRemoval {
        qsizetype removed = 0;
        bool changed = false;
    };
    // Runs `job(generation)` on the update thread after every operation
    // issued before it; `generation` is the clear generation at the call.
    template<typename Job>
    QFuture<std::invoke_result_t<Job, quint64>> issue(Job job);
    // With m_stateLock held: whether the records were cleared since.
    bool clearedSinceLocked(quint64 generation) const;
    void recordLocationLocked(const QString &key, const FileIdentity &identity, const FileLocation &location,
                              const QDateTime &now);
    // On the update thread.
    void applyRecordLocations(const QList<IdentifiedLocation> &pairs, const QDateTime &now, quint64 generation);
    template<typename Matches>
    MatchRemoval removeMatchingLocations(const Matches &matches, quint64 generation);
    // Back on the main thread once the removal landed.
    QCoro::Task<qsizetype> finishMatchRemoval(QFuture<MatchRemoval> removing);

    QCoro::Task<> runRecordLocations(QList<IdentifiedLocation> pairs);
    QCoro::Task<> runRemoveIdentities(QList<FileIdentity> identities);
    QCoro::Task<> runRemoveLocations(QList<LocationRemoval> items);
    QCoro::Task<qsizetype> runRemoveLocationsUnderFolder(QString folderPath);

    TakenChanges takeChanges();
    void restoreChanges(const TakenChanges &taken);
    SerialFileWriter::StreamEncoder encoderFor(QHash<QString, CompactDuplicationRecord> map) const;

    // On the update thread, taking m_stateLock in steps.
    void enforceEntryLimit(quint64 generation);
    // With m_stateLock held.
    void afterRemovalLocked(const QString &key, FileDuplicationInfo record);
    // Removes the locations `matches` picks from every record held now.
    template<typename Matches>
    void removeMatchingLocationsLocked(Matches matches);
    void applyRemovalsBeforeLoadLocked();
    // An identity's key and the legacy key of its name as it is.
    struct LookupKeys {
        QString key;
        QString legacy;
    };
    static LookupKeys lookupKeys(const QString &name, qint64 sizeBytes);
    std::optional<QList<FileLocation>> findLocationsLocked(const LookupKeys &keys) const;

    Clock &m_clock;
    mutable QMutex m_stateLock;
    // Packed (0.3 of the unpacked size: 425 MB for a million records seen
    // twice), since every record seen twice stays. Lookups copy records back.
    mutable QHash<QString, CompactDuplicationRecord> m_duplications;
    mutable LRUCache<QString, FileDuplicationInfo> m_lruCache{kLruMaxEntries, kLruMaxBytes};
    QSet<QString> m_dirtyKeys;
    QSet<QString> m_deletedKeys;
    bool m_didPurgeInBundleThisSession = false;
    // Until the file has been read, removals are also kept to be applied to
    // what it holds (a location removed at start-up must not come back).
    bool m_hasLoaded = false;
    QList<LocationRemoval> m_locationRemovalsBeforeLoad;
    QStringList m_folderRemovalsBeforeLoad;
    bool m_factoryResetInProgress = false;
    QPointer<QObject> m_terminateObserver;
    // Bumped by deleteStorageFile: an operation called before it stops
    // there instead of bringing records back after it.
    quint64 m_clearGeneration = 0;
    AwaitableFileWriter m_writer;
    std::unique_ptr<Debouncer> m_saveDebouncer;
    // Operations issued and not yet landed (touched on both threads).
    std::atomic<int> m_pendingUpdates{0};
    // One thread: the operations land in the order they were issued.
    QThreadPool m_updates;
};

} // namespace rc
