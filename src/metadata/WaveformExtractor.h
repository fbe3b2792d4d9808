#pragma once

#include "core/CancellationToken.h"
#include "metadata/WaveformData.h"

#include <QString>

#include <optional>

namespace rc {

// The waveform of a media file's first audio stream: decoded with FFmpeg,
// mixed down to one channel and resampled to 11025 Hz signed 16-bit with
// libswresample, then cut into buckets (WaveformPeaks). Blocking: run it on a
// worker. Nothing when the file has no audio stream, a duration that is not
// positive, cannot be decoded, fails part way (no partial row), yields no
// value, or when the token is cancelled; cancellation is noticed before
// every read of the next block of audio.
//
// A read that took more than 2 ms is followed by a pause as long as it took
// (at most 0.2 s), so that a slow drive is not kept busy by one waveform;
// the pause ends early on cancellation.
std::optional<WaveformData> extractWaveform(const QString &path, qint64 valuesWanted,
                                            const CancellationToken &token);

} // namespace rc
