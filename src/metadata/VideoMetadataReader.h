#pragma once

#include "core/CancellationToken.h"
#include "metadata/ExtractedMetadata.h"

#include <QString>

namespace rc {

// The technical and capture metadata of a video file, read with FFmpeg:
// picture size as stored (no rotation applied), frame rate, codec, bit rate,
// duration, colour, bit depth, HDR format, scan mode, start timecode (from
// the first "tmcd" track), the first audio stream's channels, rate and codec,
// and the camera, date and place of the container's metadata. Blocking: call
// it on a worker. `video`, or `error` ("No video track found", FFmpeg's text
// of an open failure).
ExtractedMetadata readVideoMetadata(const QString &path, const CancellationToken &token);

} // namespace rc
