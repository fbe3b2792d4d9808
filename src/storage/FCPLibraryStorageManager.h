#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/LRUCache.h"
#include "core/OriginalFileKeeper.h"
#include "storage/SerialFileWriter.h"
#include "storage/StoredLibraryData.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class P2RestartProfiler;

// The analysis record of every known library, keyed by the library's path
// exactly as the caller gives it, in memory and in "library_storage.json".
// Main thread only; reading + decoding the file and the debounced encoding +
// writing run off it and touch no field of the store.
//
// Saves may come before the file has been read: they wait in the pending
// records, a hydration loads the file and the pending records are merged
// over it. Lookups go pending -> loaded -> LRU. A burst of saves costs one
// whole-file write 300 ms after the last one; removals, the merge and the
// termination flush write at once on the main thread.
//
// Invariants the order of the code keeps:
//  - one load at a time: every caller (preload, hydration, async lookups,
//    removals) waits on the load in flight, and a load's result is installed
//    only when no dictionary is installed yet;
//  - the file is never written from pending records alone: removals before
//    the first load wait for it, and a persist with nothing loaded writes
//    nothing;
//  - a file that could not be read (or lost records while read) is moved
//    aside before the first write replaces it.
class FCPLibraryStorageManager : public QObject
{
    Q_OBJECT
public:
    using Records = QHash<QString, StoredLibraryData>;
    struct RemovedLibrary {
        QString key;
        StoredLibraryData oldData;
    };

    static constexpr const char *kStorageFileName = "library_storage.json";
    static constexpr qint64 kLruCost = 2048;
    static constexpr std::chrono::milliseconds kPersistDelay{300};

    static FCPLibraryStorageManager &shared();

    FCPLibraryStorageManager(Clock &clock, P2RestartProfiler &profiler, QObject *parent = nullptr);
    ~FCPLibraryStorageManager() override;
    Q_DISABLE_COPY(FCPLibraryStorageManager)

    void prepareForFactoryReset();
    void replaceAllLibraryData(Records records);
    QCoro::Task<Records> loadAsync();
    void saveLibraryData(const QString &path, const StoredLibraryData &record);
    std::optional<StoredLibraryData> libraryData(const QString &path);
    void startHydrationIfNeeded();
    void removeLibraryData(const QString &path);
    QList<RemovedLibrary> removeLibraries(const QString &folderPath);
    // The same, except for the records `keep` holds on to (libraries that
    // another owner still covers); a null `keep` holds on to none.
    using KeepRecord = std::function<bool(const QString &key, const StoredLibraryData &record)>;
    QList<RemovedLibrary> removeLibraries(const QString &folderPath, const KeepRecord &keep);
    // The records at or below any of the folders, in one pass and one write
    // (taking back hundreds of folders at once).
    QList<RemovedLibrary> removeLibraries(const QStringList &folderPaths, const KeepRecord &keep);
    void deleteStorageFile();
    QCoro::Task<std::optional<StoredLibraryData>> libraryDataAsync(QString path);
    void schedulePersist(const QString &path);
    // Writes the records saved so far now; finishes once they are on the
    // disk (also when an earlier write already took them).
    QCoro::Task<> flushPendingPersist();
    void flushNow();
    QCoro::Task<> preloadAsync();
    bool writeToDisk(const Records &records);

    // The loaded dictionary; before the load, the saves waiting for it (and
    // asking starts the hydration).
    Records allLibraryData();
    // Every record, the file's and the saves made before it was read: waits
    // for the load when nothing is loaded yet. What a caller that acts on
    // every library (re-pointing or protecting their links) must ask, since
    // before the load allLibraryData() holds the pending saves alone.
    QCoro::Task<Records> allLibraryDataLoaded();

    // The loaded dictionary, which the start-up bootstrap edits in place
    // (then calls schedulePersist); null while nothing is loaded.
    Records *memoryStorage() { return m_memoryStorage ? &*m_memoryStorage : nullptr; }
    bool hasLoadedFromDisk() const { return m_hasLoadedFromDisk; }
    // The file could not be read whole (it is kept aside before the next
    // write): what it held is unknown, not absent. Stays so after that write
    // has kept the file aside: the records in memory are still the partial
    // read's.
    bool lastReadWasIncomplete() const { return m_lastReadWasIncomplete; }
    bool isHydrating() const { return m_hydrating; }
    qsizetype pendingUpdateCount() const { return m_pendingUpdates.size(); }
    // A record saved since launch and not yet part of a loaded dictionary.
    std::optional<StoredLibraryData> pendingUpdate(const QString &path) const
    {
        const auto it = m_pendingUpdates.constFind(path);
        return it == m_pendingUpdates.cend() ? std::nullopt : std::optional<StoredLibraryData>(*it);
    }
    LRUCache<QString, StoredLibraryData> &lruCache() { return m_lruCache; }
    // Libraries whose render cache was validated in this run; never stored.
    QSet<QString> &renderCacheValidatedThisLaunch() { return m_renderCacheValidatedThisLaunch; }

    // Waits until every write asked for so far has ended (termination, tests).
    void waitForWrites() { m_writer.waitForIdle(); }

private:
    struct LoadResult {
        Records records;
        bool unreadable = false;
        qsizetype skipped = 0; // records that did not decode
    };
    static LoadResult readAndDecode(const QString &path);

    QString storagePath() const;
    void startLoadIfNeeded();
    void installLoad(const std::shared_ptr<QFuture<LoadResult>> &load, const LoadResult &result);
    void loadNowBeforeRemoval();
    void mergePendingUpdates();
    QCoro::Task<> hydrateFromDisk();
    void cancelPendingPersist();
    SerialFileWriter::StreamEncoder encoderFor(Records snapshot) const;
    P2RestartProfiler &profiler() const { return m_profiler; }

    P2RestartProfiler &m_profiler;
    std::optional<Records> m_memoryStorage;
    Records m_pendingUpdates;
    bool m_hydrating = false;
    CancellationToken m_hydrationToken;
    bool m_hasLoadedFromDisk = false;
    bool m_lastReadWasIncomplete = false;
    LRUCache<QString, StoredLibraryData> m_lruCache{100, 524288000};
    QSet<QString> m_pendingPersistKeys;
    std::unique_ptr<Debouncer> m_persistDebouncer;
    QSet<QString> m_renderCacheValidatedThisLaunch;
    bool m_terminationFlushRegistered = true;
    bool m_factoryResetInProgress = false;

    // From the read's start until a waiter installs it; every loader joins it.
    std::shared_ptr<QFuture<LoadResult>> m_loadInFlight;
    SerialFileWriter m_writer;
    // Keeps a file that could not be read in full before it is replaced.
    OriginalFileKeeper m_original;
};

} // namespace rc
