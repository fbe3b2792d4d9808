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

// What the preview views reach outside themselves. The application's wiring
// hands the process's own; a view never looks a process-wide one up, so a
// member left empty is absent, not replaced: tests give only what they watch.
struct PreviewServices {
    Clock *clock = nullptr;                         // null: the system clock
    VolumeEventService *volumes = nullptr;          // null: no unmount is followed
    WaveformCacheStore *waveforms = nullptr;        // null: audio shows no waveform
    GlobalFileMetadataCache *metadataCache = nullptr; // null: no record is read or kept
    ReverseGeocodingService *geocoder = nullptr;    // null: no place name
    // Empty: the previews' own playback backend.
    PlaybackFactory playbackFactory;
    // Blocking, on a worker: which path plays the file.
    std::function<PlaybackRoute(const QString &path, bool isVideo)> route;
    // The size and turn of a video's picture (the metadata probe, off the
    // GUI thread); none on failure.
    std::function<QCoro::Task<std::optional<VideoGeometry>>(QString path)> videoGeometry;
    // Whether the metadata preloader is reading the file at this standardized
    // path right now (main thread); empty: it reads none.
    std::function<bool(const QString &path)> preloaderExtracting;
    // A file's metadata. Empty: the extractor over `metadataCache`, which
    // answers from it only while the record still matches the file; without
    // a cache, the file's own read.
    std::function<QCoro::Task<MediaMetadata>(FCPMediaFile file)> extract;

    // The empty functions filled with the stateless defaults above.
    PreviewServices resolved() const;
};

// The path a preview opens: the link's target with every link in the path
// resolved when the file is marked as a link, else the path itself.
QString previewTargetPath(const FCPMediaFile &file);

} // namespace rc
