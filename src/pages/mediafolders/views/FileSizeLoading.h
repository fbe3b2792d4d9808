#pragma once

#include "core/AsyncSemaphore.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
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

// Reads a path's size once however many rows ask at the same time. Its
// state lives on the GUI thread; the reads run on a low-priority pool of its
// own, so a fast scroll never takes the global pool from the scans. An
// entry of the in-flight table lives only while its read runs: no result
// stays behind.
class FileSizeLoadCoordinator
{
public:
    using Reader = std::function<FileSizeRead(const QString &path)>;

    static FileSizeLoadCoordinator &shared();
    // `reader` runs on the coordinator's pool (tests block it at will).
    explicit FileSizeLoadCoordinator(Reader reader = readOwnAttributes, int permits = FileSizeLoadLimiter::kPermits);
    ~FileSizeLoadCoordinator();
    Q_DISABLE_COPY(FileSizeLoadCoordinator)

    // The path as given, not standardized: the key of the shared read.
    QCoro::Task<FileSizeRead> loadSize(QString path);

    // The metadata cache lookup and anything else of the loader that must
    // stay off the GUI thread runs here too.
    QThreadPool &pool() { return m_pool; }
    FileSizeLoadLimiter &limiter() { return m_limiter; }
    int inFlightCount() const { return int(m_inFlight.size()); }

private:
    QCoro::Task<> runRead(QString path, std::shared_ptr<QPromise<FileSizeRead>> promise);

    Reader m_reader;
    FileSizeLoadLimiter m_limiter;
    QThreadPool m_pool;
    QHash<QString, QFuture<FileSizeRead>> m_inFlight;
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
    QCoro::Task<> load(QString path, QUuid token, std::shared_ptr<bool> cancelled);

    FileSizeLoadCoordinator &m_coordinator;
    GlobalFileMetadataCache *m_cache;
    std::optional<qint64> m_sizeBytes;
    bool m_isLoading = false;
    QUuid m_token = QUuid::createUuid();
    std::shared_ptr<bool> m_cancelled; // the running load's flag
};

} // namespace rc
