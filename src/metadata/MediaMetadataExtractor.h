#pragma once

#include "core/CancellationToken.h"
#include "metadata/ExtractedMetadata.h"
#include "model/FCPMediaFile.h"
#include "model/MediaKind.h"
#include "model/MediaMetadata.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileMetadataCache;

// One media file into its MediaMetadata. No state and no instance: every
// operation belongs to the type. The readers (FFmpeg for video and audio,
// Exiv2 and QImageReader for images) never fail: a file that cannot be read
// gives the `error` case with the reason.
//
// Reading a file blocks, so the asynchronous operations run it on the global
// thread pool and resume the caller on its own thread; nothing is ever read
// on the caller's thread, the main thread included.
class MediaMetadataExtractor
{
public:
    MediaMetadataExtractor() = delete;

    // A library file's metadata, answered from the metadata cache while the
    // cached record still describes the file (same size, modification date
    // within a second) and holds metadata other than `loading`; otherwise read
    // and recorded in the cache (on the cache's thread) with the file's size
    // and date. A file marked as a link is read, keyed and measured at its
    // target. A transient failure (the file is gone or unreadable now, the
    // read was cut short) is returned but not recorded. The cache must
    // outlive the call.
    static QCoro::Task<MediaMetadata> extractMetadata(FCPMediaFile file, GlobalFileMetadataCache &cache,
                                                      CancellationToken token = CancellationToken::none());

    // The per-kind readers, reading nothing from the cache and writing
    // nothing to it: `video` / `audio` / `image`, or `error`.
    static QCoro::Task<MediaMetadata> extractVideoMetadata(QString path,
                                                           CancellationToken token = CancellationToken::none());
    static QCoro::Task<MediaMetadata> extractAudioMetadata(QString path,
                                                           CancellationToken token = CancellationToken::none());

    // The reader for a kind, on the calling thread (workers only), with the
    // transient flag of a failure.
    static ExtractedMetadata read(const QString &path, MediaKind kind, const CancellationToken &token);
};

} // namespace rc
