#include "pages/mediafolders/views/FileSizeLoading.h"

#include "storage/GlobalFileMetadataCache.h"

#include <QDir>
#include <QPointer>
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

FileSizeLoadCoordinator::FileSizeLoadCoordinator(Reader reader, int permits)
    : m_reader(std::move(reader))
    , m_limiter(permits)
    , m_context(std::make_unique<QObject>())
    , m_permits(permits)
{
    m_pool.setMaxThreadCount(permits);
    m_pool.setThreadPriority(QThread::LowPriority);
}

FileSizeLoadCoordinator::~FileSizeLoadCoordinator()
{
    *m_alive = false;
    // The lanes' last hand-overs are posted to the context before it goes,
    // and go with it.
    m_pool.waitForDone();
    m_context.reset();
}

void FileSizeLoadCoordinator::request(const QString &path, QObject *context, Done done)
{
    auto running = m_inFlight.find(path);
    if (running != m_inFlight.end()) {
        running->append({context, std::move(done)});
        return;
    }
    m_inFlight.insert(path, {{context, std::move(done)}});
    m_queue.append(path);
    if (!m_pumpPosted) {
        // The requests of one event-loop turn (a scroll's worth of rows)
        // are shared out together.
        m_pumpPosted = true;
        QMetaObject::invokeMethod(m_context.get(), [this] { pump(); }, Qt::QueuedConnection);
    }
}

void FileSizeLoadCoordinator::pump()
{
    m_pumpPosted = false;
    while (m_lanes < m_permits && !m_queue.isEmpty()) {
        ++m_lanes;
        runLane();
    }
}

QCoro::Task<> FileSizeLoadCoordinator::runLane()
{
    const std::shared_ptr<bool> alive = m_alive;
    while (*alive && !m_queue.isEmpty()) {
        co_await m_limiter.acquire();
        if (!*alive)
            co_return;
        const qsizetype share = std::clamp<qsizetype>(m_queue.size() / m_permits, 1, kLargestBatch);
        QStringList batch = m_queue.mid(0, share);
        m_queue.remove(0, share);
        // Named, not temporaries of the co_await expression: GCC 12
        // destroys those twice.
        const Reader reader = m_reader;
        const auto readBatch = [reader, batch] {
            QList<std::pair<QString, FileSizeAnswer>> answers;
            answers.reserve(batch.size());
            for (const QString &path : batch) {
                FileSizeAnswer answer;
                answer.record = GlobalFileMetadataCache::lookupRecord(QDir::cleanPath(path));
                if (answer.record && answer.record->sizeBytes >= 1) {
                    answer.fromCache = true;
                    answer.read = FileSizeRead{answer.record->sizeBytes, answer.record->modificationDate};
                } else {
                    answer.read = reader(path);
                }
                answers.append({path, std::move(answer)});
            }
            return answers;
        };
        QFuture<QList<std::pair<QString, FileSizeAnswer>>> reading = QtConcurrent::run(&m_pool, readBatch);
        const QList<std::pair<QString, FileSizeAnswer>> answers = co_await reading;
        if (!*alive)
            co_return;
        m_limiter.release();
        deliver(answers);
    }
    if (*alive)
        --m_lanes;
}

void FileSizeLoadCoordinator::deliver(const QList<std::pair<QString, FileSizeAnswer>> &answers)
{
    for (const auto &[path, answer] : answers) {
        const QList<Waiter> waiters = m_inFlight.take(path);
        for (const Waiter &waiter : waiters)
            if (waiter.context)
                waiter.done(answer);
    }
}

FileMetadataObserver::FileMetadataObserver(FileSizeLoadCoordinator &coordinator, GlobalFileMetadataCache *cache,
                                           QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_cache(cache)
{
}

// A destroyed observer is the context of its request: its answer is dropped
// unseen and nothing is stored for it.
FileMetadataObserver::~FileMetadataObserver() = default;

void FileMetadataObserver::startObserving(const QString &path, std::optional<qint64> knownSizeBytes)
{
    ++m_token;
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
    m_coordinator.request(path, this,
                          [this, path, token = m_token](const FileSizeAnswer &answer) { finish(path, token, answer); });
}

void FileMetadataObserver::stopObserving()
{
    ++m_token;
    if (m_isLoading) {
        m_isLoading = false;
        emit changed();
    }
}

void FileMetadataObserver::finish(const QString &path, quint64 token, const FileSizeAnswer &answer)
{
    // A later start or a stop replaced the token: the late answer is
    // neither shown nor stored.
    if (token != m_token) {
        emit loadFinished(path);
        return;
    }
    m_sizeBytes = answer.read.sizeBytes;
    m_isLoading = false;
    emit changed();
    // Only what the cache lacks, with the file's real date: a record with a
    // size is left as it is (its metadata included), and a size whose date
    // could not be read is not worth a record that would look current.
    if (!answer.fromCache && answer.read.sizeBytes >= 0 && answer.read.modificationDate && m_cache)
        m_cache->storeMetadata(path, answer.read.sizeBytes, *answer.read.modificationDate,
                               answer.record ? answer.record->metadata : std::nullopt);
    emit loadFinished(path);
}

} // namespace rc
