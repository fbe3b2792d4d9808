#pragma once

#include "core/AsyncSemaphore.h"
#include "storage/StoredFileMetadata.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class GlobalFileMetadataCache;

// What one read of a file's own attributes gave: its size (-1 when it
// could not be read) and its modification date when there was one.
struct FileSizeRead {
    qint64 sizeBytes = -1;
    std::optional<QDateTime> modificationDate;
};

// The item's own attributes with lstat: a symbolic link reports itself, a
// dangling one included. Any thread.
FileSizeRead readOwnAttributes(const QString &path);

// At most six size reads at a time in the whole process, served first in,
// first out (an AsyncSemaphore: a waiter is a suspended coroutine, never a
// blocked thread).
class FileSizeLoadLimiter
{
public:
    static constexpr int kPermits = 6;
    explicit FileSizeLoadLimiter(int permits = kPermits) : m_semaphore(permits) {}
    QCoro::Task<> acquire();
    void release() { m_semaphore.signal(); }
    qint64 availablePermits() const { return m_semaphore.availablePermits(); }
    int waiterCount() const { return m_semaphore.waiterCount(); }

private:
    AsyncSemaphore m_semaphore;
};

// What the loader learned of a path: the metadata cache's record when it
// holds a size (no file-system access then), else the file's own read.
struct FileSizeAnswer {
    FileSizeRead read;
    bool fromCache = false;
    // The cache's record for the path, with or without a size: a write
    // back carries its media metadata on.
    std::optional<StoredFileMetadata> record;
};

// Reads a path's size once however many rows ask at the same time. Its
// state lives on the GUI thread; the lookups and reads run on a
// low-priority pool of its own, so a fast scroll never takes the global
// pool from the scans. An entry of the in-flight table lives only while its
// read runs: no result stays behind.
//
// Reads run in at most six lanes, each holding one permit of the limiter
// and reading its share of the queue one path after another; a lane takes
// one path while the queue is short (so the seventh of seven starts when
// one of the six ends) and up to 64 when it is long, so that a list of
// thousands of files costs one hand-over per batch instead of four per
// file (2,000 files: 164 ms as one task per file, against find's 10 ms).
class FileSizeLoadCoordinator
{
public:
    using Reader = std::function<FileSizeRead(const QString &path)>;
    using Done = std::function<void(const FileSizeAnswer &answer)>;
    static constexpr int kLargestBatch = 64;

    // `reader` runs on the coordinator's pool (tests block it at will).
    explicit FileSizeLoadCoordinator(Reader reader = readOwnAttributes, int permits = FileSizeLoadLimiter::kPermits);
    ~FileSizeLoadCoordinator();
    Q_DISABLE_COPY(FileSizeLoadCoordinator)

    // GUI thread. `done` runs on the GUI thread once the path's answer is
    // in, unless `context` is gone by then. The path as given, not
    // standardized, is the key of the shared read.
    void request(const QString &path, QObject *context, Done done);

    FileSizeLoadLimiter &limiter() { return m_limiter; }
    int inFlightCount() const { return int(m_inFlight.size()); }
    int queuedCount() const { return int(m_queue.size()); }

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    void pump();
    QCoro::Task<> runLane();
    void deliver(const QList<std::pair<QString, FileSizeAnswer>> &answers);

    Reader m_reader;
    FileSizeLoadLimiter m_limiter;
    QThreadPool m_pool;
    std::unique_ptr<QObject> m_context; // the GUI thread's end of the hand-over
    QHash<QString, QList<Waiter>> m_inFlight;
    QList<QString> m_queue;
    int m_lanes = 0;
    int m_permits;
    bool m_pumpPosted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// One file row's size: the metadata cache first, the coordinator otherwise;
// published unless the row has started another load or stopped since. What
// it learned goes back into the cache, but only where the cache has no size
// for the file: a record there may carry the media metadata that the
// extractor paid for, and a size-only write would replace it. GUI thread.
class FileMetadataObserver : public QObject
{
    Q_OBJECT
public:
    FileMetadataObserver(FileSizeLoadCoordinator &coordinator, GlobalFileMetadataCache *cache,
                         QObject *parent = nullptr);
    ~FileMetadataObserver() override;

    std::optional<qint64> sizeBytes() const { return m_sizeBytes; }
    bool isLoading() const { return m_isLoading; }

    void startObserving(const QString &path, std::optional<qint64> knownSizeBytes);
    void stopObserving();

signals:
    // sizeBytes or isLoading changed.
    void changed();
    // A load ended (published, dropped or stored): a marker for tests.
    void loadFinished(const QString &path);

private:
    void finish(const QString &path, quint64 token, const FileSizeAnswer &answer);

    FileSizeLoadCoordinator &m_coordinator;
    GlobalFileMetadataCache *m_cache;
    std::optional<qint64> m_sizeBytes;
    bool m_isLoading = false;
    // Replaced at every start and stop; a load's answer counts only while
    // its token is the current one. A counter: 2,000 random UUIDs cost a
    // scroll 4 ms.
    quint64 m_token = 0;
};

} // namespace rc
