#include "preview/PreviewServices.h"

#include "core/Clock.h"
#include "core/VolumeEventService.h"
#include "metadata/MediaMetadataExtractor.h"
#include "metadata/MediaMetadataPreloader.h"
#include "metadata/ReverseGeocodingService.h"
#include "metadata/WaveformCacheStore.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>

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

QCoro::Task<MediaMetadata> extractFresh(FCPMediaFile file)
{
    co_return co_await MediaMetadataExtractor::extractMetadata(std::move(file));
}

} // namespace

PreviewServices PreviewServices::resolved() const
{
    PreviewServices s = *this;
    if (!s.clock)
        s.clock = &Clock::system();
    if (!s.volumes)
        s.volumes = &VolumeEventService::shared();
    if (!s.waveforms)
        s.waveforms = &WaveformCacheStore::shared();
    if (!s.metadataCache)
        s.metadataCache = &GlobalFileMetadataCache::shared();
    if (!s.geocoder)
        s.geocoder = &ReverseGeocodingService::shared();
    if (!s.playbackFactory)
        s.playbackFactory = defaultPlaybackFactory();
    if (!s.route)
        s.route = choosePlaybackRoute;
    if (!s.videoGeometry)
        s.videoGeometry = probeGeometry;
    if (!s.preloaderExtracting) {
        MediaMetadataPreloader *preloader = s.preloader ? s.preloader : &MediaMetadataPreloader::shared();
        s.preloaderExtracting = [preloader](const QString &path) { return preloader->extractingURLs().contains(path); };
    }
    if (!s.extract)
        s.extract = extractFresh;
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
