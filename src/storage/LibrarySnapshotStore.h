#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/LRUCache.h"
#include "platform/EntryRemoval.h"
#include "storage/LibrarySnapshotFile.h"
#include "storage/LibrarySnapshotStoreBase.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"

#include <QFile>
#include <QFuture>
#include <QFutureInterface>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace rc {

// One snapshot per library: a small memory cache in front of one JSON file per
// library in `Traits::folderName()` inside the storage folder, named by
// snapshotKey of the library path and ".json". Saves are written
// `Traits::persistDelay` after the last of a burst; nothing is read at
// start-up (a snapshot is read when it is first asked for).
//
// Traits: folderName(), logTag() (the bracketed tag of its log lines),
// cacheEntries, cacheBytes, entryCost, persistDelay.
//
// Main thread only, except snapshotKey and cachedSnapshot (the memory cache
// has its own lock). File work runs on one writer thread of the store's own,
// in the order it was asked for: a removal asked after a write batch began
// runs after it, so the batch cannot bring the removed file back. Reads run
// on the global pool. Missing and unreadable files read as no snapshot,
// silently; failed writes are logged once per batch. Once a factory reset has
// begun the store writes nothing, not even at termination.
template<typename Snapshot, typename Traits>
class LibrarySnapshotStore : public LibrarySnapshotStoreBase
{
public:
    static constexpr qint64 kCacheEntries = Traits::cacheEntries;
    static constexpr qint64 kCacheBytes = Traits::cacheBytes;
    static constexpr qint64 kEntryCost = Traits::entryCost;
    static constexpr std::chrono::milliseconds kPersistDelay = Traits::persistDelay;

    explicit LibrarySnapshotStore(Clock &clock, QObject *parent = nullptr)
        : LibrarySnapshotStoreBase(parent), m_clock(clock)
    {
        m_writer.setMaxThreadCount(1);
        TerminationFlush::shared().add(this, [this] {
            if (m_terminateObserver && !m_factoryResetInProgress)
                flushNow();
        });
    }

    ~LibrarySnapshotStore() override
    {
        if (m_pendingSaveTask)
            m_pendingSaveTask->cancel();
        m_writer.waitForDone();
    }

    Q_DISABLE_COPY(LibrarySnapshotStore)

    static QString storageDirName() { return Traits::folderName(); }
    static QString folderPath() { return storageFileURL(Traits::folderName()); }
    static QString filePath(const QString &libraryPath)
    {
        return folderPath() + u'/' + snapshotKey(libraryPath) + QStringLiteral(".json");
    }

    void saveSnapshot(const QString &libraryPath, const Snapshot &snapshot)
    {
        if (m_factoryResetInProgress)
            return;
        ++m_generation;
        m_lruCache.setValue(libraryPath, snapshot, costOf(snapshot));
        m_pendingSaves.insert(libraryPath, snapshot);
        schedulePersist();
    }

    QCoro::Task<std::optional<Snapshot>> loadSnapshot(QString libraryPath)
    {
        std::optional<Snapshot> cached = m_lruCache.value(libraryPath);
        if (cached)
            co_return cached;
        QPointer<LibrarySnapshotStoreBase> self(this);
        const quint64 generation = m_generation;
        QFuture<std::optional<Snapshot>> reading = QtConcurrent::run(&readSnapshotFile<Snapshot>, filePath(libraryPath));
        std::optional<Snapshot> read = co_await reading;
        // A snapshot saved or removed while the file was read is newer than
        // what was read: the file must not come back into the cache over it.
        if (read && self && m_generation == generation)
            m_lruCache.setValue(libraryPath, *read, costOf(*read));
        co_return read;
    }

    // The memory copy only, never the file. Any thread.
    std::optional<Snapshot> cachedSnapshot(const QString &libraryPath) { return m_lruCache.value(libraryPath); }
    bool isCached(const QString &libraryPath) const { return m_lruCache.contains(libraryPath); }
    // The cost the memory cache counts for what it holds.
    qint64 cachedCost() const { return m_lruCache.currentMemoryBytes(); }

    void removeSnapshot(const QString &libraryPath)
    {
        if (m_factoryResetInProgress)
            return;
        ++m_generation;
        m_lruCache.removeValue(libraryPath);
        m_pendingSaves.remove(libraryPath);
        const QString path = filePath(libraryPath);
        runOnWriter([path] { QFile::remove(path); });
    }

    void clearAll()
    {
        if (m_pendingSaveTask) {
            m_pendingSaveTask->cancel();
            m_pendingSaveTask.reset();
        }
        ++m_generation;
        m_pendingSaves.clear();
        m_lruCache.removeAll();
        const QString folder = folderPath();
        // The one removal: a snapshot folder that has become a link goes as
        // the link, never with what it leads to.
        runOnWriter([folder] { (void)platform::removeEntry(folder); });
    }

    void factoryReset()
    {
        m_factoryResetInProgress = true;
        m_terminateObserver = false;
        clearAll();
    }

    // Writes what is pending now, on this thread (termination).
    void flushNow()
    {
        if (m_pendingSaveTask) {
            m_pendingSaveTask->cancel();
            m_pendingSaveTask.reset();
        }
        if (m_pendingSaves.isEmpty() || m_factoryResetInProgress)
            return;
        const Batch batch = std::exchange(m_pendingSaves, {});
        // A batch already on the writer thread goes first, so the newest
        // snapshots are the ones that stay.
        m_writer.waitForDone();
        writeBatch(batch, QStringLiteral("❌ [%1] willTerminate flush 실패: ").arg(Traits::logTag()));
    }

    bool hasPendingSaves() const { return !m_pendingSaves.isEmpty(); }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }

    // Blocks until the writer thread has nothing left. Tests.
    void waitForFileWork() { m_writer.waitForDone(); }
    // Finishes once every save and removal asked for before it is on the
    // disk (the writer takes them one at a time, in order). Any thread.
    QFuture<void> fileWorkDone()
    {
        QFutureInterface<void> promise;
        promise.reportStarted();
        QFuture<void> done = promise.future();
        runOnWriter([promise]() mutable { promise.reportFinished(); });
        return done;
    }

private:
    using Batch = QHash<QString, Snapshot>;

    // The cost the cache counts for a snapshot: the lane's estimate of its
    // memory where it gives one (never over the bound, so the newest is
    // always kept, alone if need be), else the lane's fixed cost.
    static qint64 costOf(const Snapshot &snapshot)
    {
        if constexpr (requires { { Traits::costOf(snapshot) } -> std::convertible_to<qint64>; })
            return std::min<qint64>(Traits::costOf(snapshot), kCacheBytes);
        else
            return kEntryCost;
    }

    void schedulePersist()
    {
        if (m_pendingSaveTask)
            m_pendingSaveTask->cancel();
        CancellationToken token;
        m_pendingSaveTask = token;
        persistAfterDelay(token); // detached; holds the store weakly
    }

    QCoro::Task<> persistAfterDelay(CancellationToken token)
    {
        QPointer<LibrarySnapshotStoreBase> self(this);
        Clock &clock = m_clock;
        const bool slept = co_await clock.sleep(kPersistDelay, token);
        if (!slept || token.isCancelled() || !self)
            co_return;
        co_await persistPendingSaves();
    }

    QCoro::Task<> persistPendingSaves()
    {
        if (m_pendingSaves.isEmpty() || m_factoryResetInProgress)
            co_return;
        const Batch batch = std::exchange(m_pendingSaves, {});
        QPointer<LibrarySnapshotStoreBase> self(this);
        QFutureInterface<bool> promise;
        promise.reportStarted();
        QFuture<bool> done = promise.future();
        const QString prefix = QStringLiteral("❌ [%1] persist 실패: ").arg(Traits::logTag());
        runOnWriter([batch, promise, prefix]() mutable {
            const bool ok = writeBatch(batch, prefix);
            promise.reportResult(ok);
            promise.reportFinished();
        });
        const bool ok = co_await done;
        if (self)
            emit self->persisted(ok);
    }

    static bool writeBatch(const Batch &batch, const QString &failurePrefix)
    {
        if (!prepareSnapshotFolder(folderPath(), failurePrefix))
            return false;
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (!writeSnapshotFile(filePath(it.key()), encodeSnapshot(it.value()), failurePrefix))
                return false;
        }
        return true;
    }

    void runOnWriter(std::function<void()> work) { m_writer.start(std::move(work)); }

    Clock &m_clock;
    LRUCache<QString, Snapshot> m_lruCache{kCacheEntries, kCacheBytes};
    std::optional<CancellationToken> m_pendingSaveTask;
    Batch m_pendingSaves;
    quint64 m_generation = 0; // bumped by every change of what the store holds
    bool m_terminateObserver = true;
    bool m_factoryResetInProgress = false;
    QThreadPool m_writer;
};

} // namespace rc
