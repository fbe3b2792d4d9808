#include "metadata/MediaMetadataPreloader.h"

#include "core/Log.h"
#include "core/StandardizedPath.h"
#include "metadata/FileStamp.h"
#include "metadata/MediaMetadataExtractor.h"
#include "platform/WhenFinished.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

const QString kMediaMetadataPreloaderTag = QStringLiteral("[MetadataPreloader]");

struct Snapshot {
    QString url;
    QString urlKey;
    ExtractedMetadata extracted;
    QDateTime modificationDate;
    qint64 sizeBytes = 0;
};

} // namespace

MediaMetadataPreloader &MediaMetadataPreloader::shared()
{
    static MediaMetadataPreloader preloader(Options{GlobalFileMetadataCache::shared(), Clock::system(), {}});
    return preloader;
}

MediaMetadataPreloader::MediaMetadataPreloader(Options options, QObject *parent)
    : QObject(parent),
      m_cache(&options.cache),
      m_clock(options.clock),
      m_extractor(options.extractor ? std::move(options.extractor) : Extractor(&MediaMetadataExtractor::read)),
      m_readPool(new QThreadPool)
{
    // A dropped read keeps its worker until it notices its token; files
    // started after it wait for a worker rather than exceed the limits.
    m_readPool->setMaxThreadCount(int(maxConcurrentVideoAudio + maxConcurrentImages));
}

MediaMetadataPreloader::~MediaMetadataPreloader()
{
    for (FileTask task : std::as_const(m_activeVideoAudioTasks))
        task.token.cancel();
    for (FileTask task : std::as_const(m_activeImageTasks))
        task.token.cancel();
    // Joining a thread stuck in the kernel on a dead mount would hang the
    // exit; such a pool is left to the process's end.
    if (m_readPool->waitForDone(1000))
        delete m_readPool;
}

QCoro::Task<> MediaMetadataPreloader::preload(QList<PreloadFile> files)
{
    if (files.isEmpty())
        co_return;
    for (const PreloadFile &file : std::as_const(files)) {
        (file.mediaType == MediaKind::image ? m_imageQueue : m_videoAudioQueue).append(file);
        m_activePendingSet.insert(standardizedPath(file.url));
    }
    if (m_isPreloading) {
        setTotalFiles(m_totalFiles + files.size());
    } else {
        setTotalFiles(files.size());
        setCompletedFiles(0);
        setPreloading(true);
    }
    // The waiter is in place before the first file starts: a read that has
    // finished by the time it is awaited goes on without a pause, and a
    // batch can end before this call would otherwise have reached its wait.
    co_await suspendUntilResumed([this](Continuation c) {
        m_prefetchContinuations.append(c);
        startProcessors(m_prefetchGeneration);
    });
}

void MediaMetadataPreloader::startProcessors(quint64 generation)
{
    // Detached: each ends on its own once its queue is empty or its
    // generation is gone.
    if (!m_videoAudioQueue.isEmpty())
        processQueue(Queue::videoAudio, generation);
    if (!m_imageQueue.isEmpty())
        processQueue(Queue::image, generation);
}

QCoro::Task<> MediaMetadataPreloader::processQueue(Queue which, quint64 generation)
{
    QPointer<MediaMetadataPreloader> self(this);
    for (;;) {
        if (!self || m_prefetchGeneration != generation || queue(which).isEmpty())
            co_return;
        if (m_isPaused || tasks(which).size() >= limit(which)) {
            // Several processors of one queue may poll at once (resume()
            // starts new ones); each tests the limit before every start.
            QCoro::Task<bool> waiting = m_clock.sleep(pollInterval);
            co_await waiting;
            continue;
        }
        const PreloadFile file = queue(which).takeFirst();
        const QUuid id = QUuid::createUuid();
        const CancellationToken token;
        tasks(which).insert(id, FileTask{token});
        m_taskFileMapping.insert(id, file.url);
        runFileTask(which, id, file, token, generation); // detached
    }
}

QCoro::Task<> MediaMetadataPreloader::runFileTask(Queue which, QUuid id, PreloadFile file, CancellationToken token,
                                                 quint64 generation)
{
    QPointer<MediaMetadataPreloader> self(this);
    QCoro::Task<> pipeline = prefetchFile(file, token);
    co_await pipeline;
    // The completion watcher: however the file's task ended.
    if (!self || m_prefetchGeneration != generation)
        co_return;
    tasks(which).remove(id);
    m_taskFileMapping.remove(id);
    checkCompletion(generation);
}

QCoro::Task<> MediaMetadataPreloader::prefetchFile(PreloadFile file, CancellationToken token)
{
    QPointer<MediaMetadataPreloader> self(this);
    const QString key = standardizedPath(file.url);
    if (token.isCancelled()) {
        m_activePendingSet.remove(key);
        co_return;
    }
    QFuture<Resolved> resolving = QtConcurrent::run(m_readPool, [file] {
        Resolved r;
        r.path = file.isSymlink ? GlobalFileMetadataCache::recordKey(file.url) : file.url;
        r.key = standardizedPath(r.path);
        if (const auto record = GlobalFileMetadataCache::lookupRecord(r.key)) {
            // Any record counts, whatever its metadata, while it still
            // describes the file as it is now.
            const FileStamp stamp = FileStamp::of(r.path);
            r.covered = stamp.sizeBytes && stamp.modificationDate
                && record->matchesFile(*stamp.sizeBytes, *stamp.modificationDate);
        }
        return r;
    });
    const Resolved resolved = co_await resolving;
    if (!self)
        co_return;
    if (token.isCancelled()) {
        m_activePendingSet.remove(key);
        co_return;
    }
    if (resolved.covered || m_extractingURLs.contains(resolved.key)) {
        countCompleted(false);
        m_activePendingSet.remove(key);
        co_return;
    }

    m_extractingURLs.insert(resolved.key);
    QFuture<Snapshot> reading = QtConcurrent::run(m_readPool, [resolved, file, token, extractor = m_extractor] {
        Snapshot s;
        s.url = resolved.path;
        s.urlKey = resolved.key;
        s.extracted = extractor(resolved.path, file.mediaType, token);
        const FileStamp stamp = FileStamp::of(resolved.path);
        s.modificationDate = stamp.modificationDate.value_or(QDateTime::currentDateTimeUtc());
        s.sizeBytes = stamp.sizeBytes.value_or(file.sizeBytes);
        return s;
    });
    const Snapshot snapshot = co_await reading;
    if (!self)
        co_return;
    if (token.isCancelled()) {
        m_extractingURLs.remove(resolved.key);
        m_activePendingSet.remove(key);
        co_return;
    }
    // Stored before the path leaves extractingURLs: a reader who sees the
    // path gone finds the record.
    if (!snapshot.extracted.transientFailure)
        m_cache->storeMetadata(snapshot.url, snapshot.sizeBytes, snapshot.modificationDate, snapshot.extracted.metadata);
    countCompleted(true);
    m_extractingURLs.remove(resolved.key);
    m_activePendingSet.remove(key);
}

void MediaMetadataPreloader::countCompleted(bool stored)
{
    setCompletedFiles(m_completedFiles + 1);
    if (!stored || m_totalFiles < 1)
        return;
    const qint64 percent = qint64(double(m_completedFiles) / double(m_totalFiles) * 100.0);
    const qint64 step = m_totalFiles > 9 ? m_totalFiles / 10 : 1;
    if (m_completedFiles % step == 0)
        logLine(QStringLiteral("📊 %1 진행률: %2% (%3 / %4)")
                    .arg(kMediaMetadataPreloaderTag)
                    .arg(percent)
                    .arg(m_completedFiles)
                    .arg(m_totalFiles));
}

void MediaMetadataPreloader::checkCompletion(quint64 generation)
{
    if (m_prefetchGeneration != generation)
        return;
    if (!m_isPreloading && m_totalFiles < 1)
        return;
    if (!m_videoAudioQueue.isEmpty() || !m_imageQueue.isEmpty() || !m_activeVideoAudioTasks.isEmpty()
        || !m_activeImageTasks.isEmpty())
        return;
    setPreloading(false);
    resumeWaiters();
    logLine(QStringLiteral("✅ %1 프리페치 완료: %2 / %3").arg(kMediaMetadataPreloaderTag).arg(m_completedFiles).arg(m_totalFiles));
}

void MediaMetadataPreloader::cancelAll()
{
    if (!m_isPreloading && m_videoAudioQueue.isEmpty() && m_imageQueue.isEmpty() && m_activeVideoAudioTasks.isEmpty()
        && m_activeImageTasks.isEmpty() && m_taskFileMapping.isEmpty() && m_extractingURLs.isEmpty()
        && m_activePendingSet.isEmpty() && m_prefetchContinuations.isEmpty())
        return;
    ++m_prefetchGeneration;
    for (FileTask task : std::as_const(m_activeVideoAudioTasks))
        task.token.cancel();
    for (FileTask task : std::as_const(m_activeImageTasks))
        task.token.cancel();
    m_activeVideoAudioTasks.clear();
    m_activeImageTasks.clear();
    m_taskFileMapping.clear();
    m_videoAudioQueue.clear();
    m_imageQueue.clear();
    m_extractingURLs.clear();
    m_activePendingSet.clear();
    setPreloading(false);
    setTotalFiles(0);
    setCompletedFiles(0);
    resumeWaiters();
    logLine(QStringLiteral("🛑 %1 모든 작업 취소").arg(kMediaMetadataPreloaderTag));
}

void MediaMetadataPreloader::pause(bool cancelActive)
{
    m_isPaused = true;
    if (cancelActive) {
        for (auto it = m_activeVideoAudioTasks.begin(); it != m_activeVideoAudioTasks.end(); ++it) {
            it->token.cancel();
            if (const auto url = m_taskFileMapping.constFind(it.key()); url != m_taskFileMapping.cend()) {
                const QString path = standardizedPath(*url);
                m_extractingURLs.remove(path);
                m_activePendingSet.remove(path);
            }
        }
        m_activeVideoAudioTasks.clear();
    }
    logLine(QStringLiteral("⏸️ %1 pause(cancelActive=%2)").arg(kMediaMetadataPreloaderTag, cancelActive ? u"true" : u"false"));
}

void MediaMetadataPreloader::resume()
{
    if (!m_isPaused)
        return;
    m_isPaused = false;
    logLine(QStringLiteral("▶️ %1 resume").arg(kMediaMetadataPreloaderTag));
    startProcessors(m_prefetchGeneration);
}

void MediaMetadataPreloader::prioritizeFolder(const QString &fileURL)
{
    if (!m_isPreloading || queuedFileCount() < 1) {
        logLine(QStringLiteral("⏭️ %1 프리페치 비활성 상태 - 우선순위 조정 스킵").arg(kMediaMetadataPreloaderTag));
        return;
    }
    if (queuedFileCount() > maxReorderedFiles)
        return;
    const QString folder = parentPathText(fileURL);
    QPointer<MediaMetadataPreloader> self(this);
    QFuture<ReorderedQueues> reordering =
        QtConcurrent::run([folder, videoAudio = m_videoAudioQueue, images = m_imageQueue] {
            return reorderQueues(folder, videoAudio, images);
        });
    platform::whenFinished(reordering, this, [self, folder](const ReorderedQueues &reordered) {
        if (!self || !self->m_isPreloading)
            return;
        self->m_videoAudioQueue = reordered.videoAudio;
        self->m_imageQueue = reordered.images;
        logLine(QStringLiteral("🎯 %1 폴더 우선순위 조정: %2").arg(kMediaMetadataPreloaderTag, folder));
        logLine(QStringLiteral("   - 같은 폴더 파일: %1개를 큐 맨 앞으로 이동").arg(reordered.moved));
    });
}

void MediaMetadataPreloader::cancelFolder(const QString &folderURL)
{
    const QString folder = standardizedPath(folderURL);
    const auto inFolder = [&](const QString &url) { return parentPathText(standardizedPath(url)) == folder; };
    const auto keepOthers = [&](QList<PreloadFile> &queued) {
        queued.removeIf([&](const PreloadFile &file) { return inFolder(file.url); });
    };
    keepOthers(m_videoAudioQueue);
    keepOthers(m_imageQueue);
    QList<QUuid> ids;
    for (auto *running : {&m_activeVideoAudioTasks, &m_activeImageTasks})
        for (auto it = running->cbegin(); it != running->cend(); ++it)
            if (inFolder(m_taskFileMapping.value(it.key())))
                ids.append(it.key());
    for (const QUuid &id : std::as_const(ids)) {
        for (auto *running : {&m_activeVideoAudioTasks, &m_activeImageTasks})
            if (const auto task = running->find(id); task != running->end()) {
                task->token.cancel();
                running->erase(task);
            }
        m_taskFileMapping.remove(id);
    }
    m_extractingURLs.removeIf([&](const QString &path) {
        if (!inFolder(path))
            return false;
        m_activePendingSet.remove(path);
        return true;
    });
    m_activePendingSet.removeIf(inFolder);
}

void MediaMetadataPreloader::resumeWaiters()
{
    const QList<Continuation> waiters = std::exchange(m_prefetchContinuations, {});
    for (const Continuation &waiter : waiters)
        waiter.resume();
}

void MediaMetadataPreloader::setPreloading(bool preloading)
{
    if (m_isPreloading == preloading)
        return;
    m_isPreloading = preloading;
    emit isPreloadingChanged();
}

void MediaMetadataPreloader::setTotalFiles(qint64 total)
{
    if (m_totalFiles == total)
        return;
    m_totalFiles = total;
    emit totalFilesChanged();
}

void MediaMetadataPreloader::setCompletedFiles(qint64 completed)
{
    if (m_completedFiles == completed)
        return;
    m_completedFiles = completed;
    emit completedFilesChanged();
}

} // namespace rc
