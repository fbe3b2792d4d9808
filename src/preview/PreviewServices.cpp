#include "preview/PreviewServices.h"

#include "core/Clock.h"
#include "metadata/MediaMetadataExtractor.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

std::optional<double> VideoGeometry::displayAspect() const
{
    const bool quarter = rotation % 180 == 90;
    const double w = quarter ? stored.height() : stored.width();
    const double h = quarter ? stored.width() : stored.height();
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    return w / h;
}

namespace {

QCoro::Task<std::optional<VideoGeometry>> probeGeometry(QString path)
{
    const MediaMetadata metadata = co_await MediaMetadataExtractor::extractVideoMetadata(path);
    const VideoMetadata *video = metadata.videoData();
    if (!video)
        co_return std::nullopt;
    co_return VideoGeometry{QSize(int(video->width()), int(video->height())), int(video->rotation().value_or(0))};
}

// The file read as it is now, off the GUI thread, with no cache asked or
// told: a preview given no cache never reaches another one.
QCoro::Task<MediaMetadata> readUncached(FCPMediaFile file)
{
    const QString path = file.isSymlink ? GlobalFileMetadataCache::recordKey(file.url) : file.url;
    const MediaKind kind = file.mediaType;
    // A named future: GCC 12 mishandles a temporary inside co_await.
    QFuture<ExtractedMetadata> reading = QtConcurrent::run(
        [path, kind] { return MediaMetadataExtractor::read(path, kind, CancellationToken::none()); });
    const ExtractedMetadata extracted = co_await reading;
    co_return extracted.metadata;
}

} // namespace

PreviewServices PreviewServices::resolved() const
{
    PreviewServices s = *this;
    if (!s.clock)
        s.clock = &Clock::system();
    if (!s.playbackFactory)
        s.playbackFactory = defaultPlaybackFactory();
    if (!s.route)
        s.route = choosePlaybackRoute;
    if (!s.videoGeometry)
        s.videoGeometry = probeGeometry;
    if (!s.preloaderExtracting)
        s.preloaderExtracting = [](const QString &) { return false; };
    if (!s.extract) {
        if (GlobalFileMetadataCache *cache = s.metadataCache)
            s.extract = [cache](FCPMediaFile file) {
                return MediaMetadataExtractor::extractMetadata(std::move(file), *cache);
            };
        else
            s.extract = readUncached;
    }
    return s;
}

QString previewTargetPath(const FCPMediaFile &file)
{
    if (!file.isSymlink)
        return file.url;
    const QString canonical = QFileInfo(file.url).canonicalFilePath();
    // A dangling link has no canonical path: its own path then fails the
    // existence test that follows.
    return canonical.isEmpty() ? file.url : canonical;
}

} // namespace rc
