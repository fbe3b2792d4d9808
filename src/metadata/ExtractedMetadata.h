#pragma once

#include "model/MediaMetadata.h"

namespace rc {

// What one reading of a media file gave: its metadata (or the `error` case
// with the reason), and whether a failure was transient (the file could not
// be read now, the read was cancelled or ran out of time). A transient
// failure is shown to the caller but never cached as the file's metadata.
struct ExtractedMetadata {
    MediaMetadata metadata;
    bool transientFailure = false;

    static ExtractedMetadata failed(QString message, bool transient)
    {
        return {MediaMetadata::error(std::move(message)), transient};
    }
};

} // namespace rc
