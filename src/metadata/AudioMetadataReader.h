#pragma once

#include "core/CancellationToken.h"
#include "metadata/ExtractedMetadata.h"

#include <QString>

namespace rc {

// The technical metadata of a file's first audio stream, read with FFmpeg:
// duration, sample rate, channels, bit rate, codec and, for linear PCM, bits
// per sample. Blocking: call it on a worker. `audio`, or `error` ("No audio
// track found", FFmpeg's text of an open failure).
ExtractedMetadata readAudioMetadata(const QString &path, const CancellationToken &token);

} // namespace rc
