#include "relink/MediaIndexCache.h"

#include "core/ParallelMap.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace rc {

MediaIndexCache &MediaIndexCache::shared()
{
    static auto *instance = new MediaIndexCache(Services{&GlobalFileMetadataCache::shared(), {}, {}});
    return *instance;
}

MediaIndexCache::MediaIndexCache(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    if (!m_services.activeProcessorCount)
        m_services.activeProcessorCount = [] { return QThread::idealThreadCount(); };
}

MediaIndexCache::~MediaIndexCache()
{
    m_statPool.waitForDone();
}

int MediaIndexCache::statWidth(int activeProcessors)
{
    return std::min(std::max(activeProcessors, 2), 6);
}

QCoro::Task<SharedMediaIndex> MediaIndexCache::index(QList<MediaFolder> folders, quint64 revision)
{
    if (isCached(revision))
        co_return std::as_const(*m_cachedIndex);
    if (isBeingBuilt(revision)) {
        QFuture<SharedMediaIndex> joined = *m_buildTask;
        co_return co_await joined;
    }
    auto promise = std::make_shared<QFutureInterface<SharedMediaIndex>>();
    promise->reportStarted();
    QFuture<SharedMediaIndex> future = promise->future();
    m_buildTask = future;
    m_buildTaskRevision = revision;
    ++m_buildsStarted;
    runBuild(std::move(folders), revision, promise); // detached; fulfils the promise
    co_return co_await future;
}

QCoro::Task<> MediaIndexCache::runBuild(QList<MediaFolder> folders, quint64 revision,
                                        std::shared_ptr<QFutureInterface<SharedMediaIndex>> promise)
{
    QPointer<MediaIndexCache> self(this);
    SharedMediaIndex built;
    if (m_services.build)
        built = co_await m_services.build(std::move(folders));
    else
        built = co_await buildIndex(std::move(folders));
    if (self) {
        // Whichever build the fields name now: a finished build always leaves
        // "being built" empty.
        self->m_buildTask.reset();
        self->m_buildTaskRevision.reset();
        if (!self->m_cachedRevision || revision >= *self->m_cachedRevision) {
            self->m_cachedIndex = built;
            self->m_cachedRevision = revision;
        }
    }
    promise->reportResult(built);
    promise->reportFinished();
}

void MediaIndexCache::prewarm(const QList<MediaFolder> &folders, quint64 revision)
{
    if (isCached(revision) || isBeingBuilt(revision))
        return;
    QPointer<MediaIndexCache> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, folders, revision] {
            if (self)
                self->index(folders, revision); // detached; the result is dropped
        },
        Qt::QueuedConnection);
}

QCoro::Task<SharedMediaIndex> MediaIndexCache::buildIndex(QList<MediaFolder> folders)
{
    QFuture<QStringList> listing = QtConcurrent::run(&pathsNeedingStat, folders);
    const QStringList paths = co_await listing;
    const QHash<QString, qint64> sizes = co_await statFileSizes(paths);
    QFuture<SharedMediaIndex> making = QtConcurrent::run(&buildSharedMediaIndex, folders, sizes);
    co_return co_await making;
}

QCoro::Task<QHash<QString, qint64>> MediaIndexCache::statFileSizes(QStringList paths)
{
    QHash<QString, qint64> sizes;
    if (paths.isEmpty())
        co_return sizes;
    m_statPool.setMaxThreadCount(statWidth(m_services.activeProcessorCount()));
    QPointer<MediaIndexCache> self(this);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QFuture<QList<Reading>> reads = parallelMappedInBackground(
        paths,
        [now](const QString &path) {
            const QFileInfo info(path);
            if (!info.exists() || info.size() < 1)
                return Reading{};
            const QDateTime modified = info.lastModified().toUTC();
            return Reading{path, info.size(), modified.isValid() ? modified : now};
        },
        &m_statPool);
    const QList<Reading> read = co_await reads;
    QList<Reading> readings;
    for (const Reading &reading : read) {
        if (reading.path.isEmpty())
            continue;
        sizes.insert(reading.path, reading.size);
        readings.append(reading);
    }
    // Back on the main thread: one batch, one write of the cache's file.
    if (self && !readings.isEmpty() && self->m_services.metadataCache) {
        GlobalFileMetadataCache &cache = *self->m_services.metadataCache;
        cache.beginBatchProcessing();
        for (const Reading &reading : readings)
            cache.storeMetadata(reading.path, reading.size, reading.modified, std::nullopt);
        cache.endBatchProcessing();
    }
    co_return sizes;
}

} // namespace rc
