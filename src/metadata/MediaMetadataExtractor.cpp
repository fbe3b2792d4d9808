#include "metadata/MediaMetadataExtractor.h"

#include "core/StandardizedPath.h"
#include "metadata/AudioMetadataReader.h"
#include "metadata/FileStamp.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/VideoMetadataReader.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

bool isUsableHit(const std::optional<StoredFileMetadata> &record, const QString &path)
{
    if (!record || !record->metadata || record->metadata->kind() == MediaMetadata::Case::loading)
        return false;
    const FileStamp stamp = FileStamp::of(path);
    return stamp.sizeBytes && stamp.modificationDate
        && record->matchesFile(*stamp.sizeBytes, *stamp.modificationDate);
}

// Runs `store` on the cache's thread and resumes the caller once it ran.
QCoro::Task<> onCacheThread(GlobalFileMetadataCache *cache, std::function<void()> store)
{
    if (QThread::currentThread() == cache->thread()) {
        store();
        co_return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        cache,
        [promise, store = std::move(store)] {
            store();
            promise->finish();
        },
        Qt::QueuedConnection);
    co_await done;
}

} // namespace

ExtractedMetadata MediaMetadataExtractor::read(const QString &path, MediaKind kind, const CancellationToken &token)
{
    switch (kind) {
    case MediaKind::video: return readVideoMetadata(path, token);
    case MediaKind::audio: return readAudioMetadata(path, token);
    case MediaKind::image: return readImageMetadata(path);
    }
    return ExtractedMetadata::failed(QStringLiteral("Unknown media kind"), false);
}

QCoro::Task<MediaMetadata> MediaMetadataExtractor::extractVideoMetadata(QString path, CancellationToken token)
{
    // Futures are bound before they are awaited: GCC 12 may destroy the
    // temporaries of a co_await expression twice.
    QFuture<ExtractedMetadata> reading = QtConcurrent::run([path, token] { return readVideoMetadata(path, token); });
    const ExtractedMetadata result = co_await reading;
    co_return result.metadata;
}

QCoro::Task<MediaMetadata> MediaMetadataExtractor::extractAudioMetadata(QString path, CancellationToken token)
{
    QFuture<ExtractedMetadata> reading = QtConcurrent::run([path, token] { return readAudioMetadata(path, token); });
    const ExtractedMetadata result = co_await reading;
    co_return result.metadata;
}

QCoro::Task<MediaMetadata> MediaMetadataExtractor::extractMetadata(FCPMediaFile file, GlobalFileMetadataCache &cache,
                                                                   CancellationToken token)
{
    GlobalFileMetadataCache *target = &cache;
    QPointer<GlobalFileMetadataCache> guard(target);
    const QString path = file.isSymlink ? GlobalFileMetadataCache::recordKey(file.url) : file.url;
    const QString key = standardizedPath(path);
    const MediaKind kind = file.mediaType;
    const qint64 listedSize = file.sizeBytes;

    struct Outcome {
        ExtractedMetadata extracted;
        bool cached = false;
        qint64 sizeBytes = 0;
        QDateTime modificationDate;
    };
    // The look-up stats the file, so it runs on the worker with the read.
    QFuture<Outcome> working = QtConcurrent::run([path, key, kind, listedSize, token] {
        Outcome o;
        const std::optional<StoredFileMetadata> record = GlobalFileMetadataCache::lookupRecord(key);
        if (isUsableHit(record, path)) {
            o.extracted.metadata = *record->metadata;
            o.cached = true;
            return o;
        }
        o.extracted = read(path, kind, token);
        const FileStamp stamp = FileStamp::of(path);
        o.modificationDate = stamp.modificationDate.value_or(QDateTime::currentDateTimeUtc());
        o.sizeBytes = stamp.sizeBytes.value_or(listedSize);
        return o;
    });
    const Outcome outcome = co_await working;
    if (outcome.cached || outcome.extracted.transientFailure || !guard)
        co_return outcome.extracted.metadata;
    auto store = [guard, path, outcome] {
        if (guard)
            guard->storeMetadata(path, outcome.sizeBytes, outcome.modificationDate, outcome.extracted.metadata);
    };
    QCoro::Task<> storing = onCacheThread(target, store);
    co_await storing;
    co_return outcome.extracted.metadata;
}

} // namespace rc
