#include "pages/mediafolders/views/FileSizeLoading.h"

#include "storage/GlobalFileMetadataCache.h"

#include <QDir>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

namespace rc {

FileSizeRead readOwnAttributes(const QString &path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || ::lstat(native.constData(), &info) != 0)
        return {};
    FileSizeRead out;
    out.sizeBytes = qint64(info.st_size);
    const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    out.modificationDate = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return out;
}

QCoro::Task<> FileSizeLoadLimiter::acquire()
{
    // No token: a waiter keeps its place and still receives its permit.
    const bool granted = co_await m_semaphore.wait();
    Q_UNUSED(granted);
}

FileSizeLoadCoordinator &FileSizeLoadCoordinator::shared()
{
    static FileSizeLoadCoordinator coordinator;
    return coordinator;
}

FileSizeLoadCoordinator::FileSizeLoadCoordinator(Reader reader, int permits)
    : m_reader(std::move(reader))
    , m_limiter(permits)
{
    // One more thread than permits: the cache lookups never queue behind
    // six slow reads of a network volume.
    m_pool.setMaxThreadCount(permits + 1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

FileSizeLoadCoordinator::~FileSizeLoadCoordinator()
{
    *m_alive = false;
    m_pool.waitForDone();
}

QCoro::Task<FileSizeRead> FileSizeLoadCoordinator::loadSize(QString path)
{
    if (const auto running = m_inFlight.constFind(path); running != m_inFlight.cend()) {
        const QFuture<FileSizeRead> shared = *running;
        co_return co_await shared;
    }
    auto promise = std::make_shared<QPromise<FileSizeRead>>();
    promise->start();
    const QFuture<FileSizeRead> future = promise->future();
    m_inFlight.insert(path, future);
    runRead(path, promise);
    co_return co_await future;
}

QCoro::Task<> FileSizeLoadCoordinator::runRead(QString path, std::shared_ptr<QPromise<FileSizeRead>> promise)
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await m_limiter.acquire();
    // Named, not temporaries of the co_await expression: GCC 12 destroys
    // those twice.
    const Reader reader = m_reader;
    QFuture<FileSizeRead> reading = QtConcurrent::run(&m_pool, reader, path);
    const FileSizeRead read = co_await reading;
    if (*alive) {
        m_limiter.release();
        m_inFlight.remove(path);
    }
    promise->addResult(read);
    promise->finish();
}

FileMetadataObserver::FileMetadataObserver(FileSizeLoadCoordinator &coordinator, GlobalFileMetadataCache *cache,
                                           QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_cache(cache)
{
}

FileMetadataObserver::~FileMetadataObserver()
{
    if (m_cancelled)
        *m_cancelled = true;
}

void FileMetadataObserver::startObserving(const QString &path, std::optional<qint64> knownSizeBytes)
{
    m_token = QUuid::createUuid();
    if (m_cancelled)
        *m_cancelled = true;
    m_cancelled.reset();
    if (knownSizeBytes && *knownSizeBytes >= 1) {
        // Nothing was read, so nothing is written: the caller's size came
        // from the scan, whose record the cache already had its chance at,
        // and the file's own date is unknown here.
        m_sizeBytes = knownSizeBytes;
        m_isLoading = false;
        emit changed();
        return;
    }
    m_isLoading = true;
    emit changed();
    m_cancelled = std::make_shared<bool>(false);
    load(path, m_token, m_cancelled);
}

void FileMetadataObserver::stopObserving()
{
    m_token = QUuid::createUuid();
    if (m_cancelled)
        *m_cancelled = true;
    m_cancelled.reset();
    if (m_isLoading) {
        m_isLoading = false;
        emit changed();
    }
}

QCoro::Task<> FileMetadataObserver::load(QString path, QUuid token, std::shared_ptr<bool> cancelled)
{
    QPointer<FileMetadataObserver> self(this);
    FileSizeLoadCoordinator &coordinator = m_coordinator;
    GlobalFileMetadataCache *cache = m_cache;
    const QString standardized = QDir::cleanPath(path);
    // Named, not temporaries of the co_await expression (GCC 12 destroys
    // those twice).
    const auto lookup = [standardized] { return GlobalFileMetadataCache::lookupRecord(standardized); };
    QFuture<std::optional<StoredFileMetadata>> looking = QtConcurrent::run(&coordinator.pool(), lookup);
    const std::optional<StoredFileMetadata> record = co_await looking;
    const bool cacheHasSize = record && record->sizeBytes >= 1;
    FileSizeRead read;
    if (cacheHasSize)
        read = FileSizeRead{record->sizeBytes, record->modificationDate};
    else {
        QCoro::Task<FileSizeRead> loading = coordinator.loadSize(path);
        read = co_await loading;
    }
    if (*cancelled) {
        if (self)
            emit self->loadFinished(path);
        co_return;
    }
    if (self && self->m_token == token) {
        self->m_sizeBytes = read.sizeBytes;
        self->m_isLoading = false;
        self->m_cancelled.reset();
        emit self->changed();
    }
    // Only what the cache lacks, with the file's real date: a record with a
    // size is left as it is (its metadata included), and a size whose date
    // could not be read is not worth a record that would look current.
    if (!cacheHasSize && read.sizeBytes >= 0 && read.modificationDate && cache)
        cache->storeMetadata(path, read.sizeBytes, *read.modificationDate,
                             record ? record->metadata : std::nullopt);
    if (self)
        emit self->loadFinished(path);
}

} // namespace rc
