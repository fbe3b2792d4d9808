#pragma once

#include "model/FCPMediaFile.h"
#include "model/MediaMetadata.h"
#include "preview/MediaPlayback.h"

#include <QSize>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class Clock;
class GlobalFileMetadataCache;
class MediaMetadataPreloader;
class ReverseGeocodingService;
class VolumeEventService;
class WaveformCacheStore;

// The picture of a video as the previews show it: its stored size and the
// clockwise turn of its display matrix.
struct VideoGeometry {
    QSize stored;
    int rotation = 0;
    // Width over height as shown, none when a side is 0.
    std::optional<double> displayAspect() const;
};

// What the preview views reach outside themselves. Every member left empty
// is the process-wide service; tests give fakes.
struct PreviewServices {
    Clock *clock = nullptr;
    VolumeEventService *volumes = nullptr;
    WaveformCacheStore *waveforms = nullptr;
    GlobalFileMetadataCache *metadataCache = nullptr;
    MediaMetadataPreloader *preloader = nullptr;
    ReverseGeocodingService *geocoder = nullptr;
    PlaybackFactory playbackFactory;
    // Blocking, on a worker: which path plays the file.
    std::function<PlaybackRoute(const QString &path, bool isVideo)> route;
    // The size and turn of a video's picture (the metadata probe, off the
    // GUI thread); none on failure.
    std::function<QCoro::Task<std::optional<VideoGeometry>>(QString path)> videoGeometry;
    // Whether the metadata preloader is reading the file at this standardized
    // path right now (main thread).
    std::function<bool(const QString &path)> preloaderExtracting;
    // A file's metadata (the extractor, which answers from the cache only
    // while the record still matches the file).
    std::function<QCoro::Task<MediaMetadata>(FCPMediaFile file)> extract;

    PreviewServices resolved() const;
};

// The path a preview opens: the link's target with every link in the path
// resolved when the file is marked as a link, else the path itself.
QString previewTargetPath(const FCPMediaFile &file);

} // namespace rc
