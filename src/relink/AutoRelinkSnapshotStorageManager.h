#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/LRUCache.h"
#include "relink/AutoRelinkPreprocessSnapshot.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace rc {

// The relink snapshots, one per library: a small memory cache in front of
// one JSON file per library in "autorelink_snapshots" inside the storage
// folder, named by snapshotKey of the library path and ".json". Saves are
// written one second after the last of a burst; nothing is read at start-up
// (a snapshot is read when it is first asked for).
//
// Main thread only, except snapshotKey and cachedSnapshot (the memory cache
// has its own lock). File work runs on one writer thread of the store's own,
// in the order it was asked for: a removal asked after a write batch began
// runs after it, so the batch cannot bring the removed file back. Reads run
// on the global pool. Missing and unreadable files read as no snapshot,
// silently; failed writes are logged once per batch.
class AutoRelinkSnapshotStorageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kCacheEntries = 10;
    static constexpr qint64 kCacheBytes = 104857600;
    static constexpr qint64 kEntryCost = 100000;
    static constexpr std::chrono::milliseconds kPersistDelay{1000};
    static QString storageDirName() { return QStringLiteral("autorelink_snapshots"); }

    static AutoRelinkSnapshotStorageManager &shared();

    explicit AutoRelinkSnapshotStorageManager(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~AutoRelinkSnapshotStorageManager() override;
    Q_DISABLE_COPY(AutoRelinkSnapshotStorageManager)

    // The first 16 hex digits of the SHA-256 of the path's UTF-8 bytes. Any thread.
    static QString snapshotKey(const QString &libraryPath);
    // The snapshot folder and a library's file in it.
    static QString folderPath();
    static QString filePath(const QString &libraryPath);

    void saveSnapshot(const QString &libraryPath, const AutoRelinkPreprocessSnapshot &snapshot);
    QCoro::Task<std::optional<AutoRelinkPreprocessSnapshot>> loadSnapshot(QString libraryPath);
    // The memory copy only, never the file. Any thread.
    std::optional<AutoRelinkPreprocessSnapshot> cachedSnapshot(const QString &libraryPath);
    bool isCached(const QString &libraryPath) const { return m_lruCache.contains(libraryPath); }
    void removeSnapshot(const QString &libraryPath);
    void clearAll();
    void factoryReset();
    // Writes what is pending now, on this thread (termination).
    void flushNow();

    bool hasPendingSaves() const { return !m_pendingSaves.isEmpty(); }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }

    // Blocks until the writer thread has nothing left. Tests.
    void waitForFileWork();

signals:
    // After each debounced write batch (false when a write failed).
    void persisted(bool ok);

private:
    using Batch = QHash<QString, AutoRelinkPreprocessSnapshot>;

    void schedulePersist();
    QCoro::Task<> persistAfterDelay(CancellationToken token);
    QCoro::Task<> persistPendingSaves();
    static bool writeBatch(const Batch &batch, const QString &failurePrefix);
    void runOnWriter(std::function<void()> work);

    Clock &m_clock;
    LRUCache<QString, AutoRelinkPreprocessSnapshot> m_lruCache{kCacheEntries, kCacheBytes};
    std::optional<CancellationToken> m_pendingSaveTask;
    Batch m_pendingSaves;
    bool m_terminateObserver = true;
    bool m_factoryResetInProgress = false;
    QThreadPool m_writer;
};

} // namespace rc
