#pragma once

#include "core/JsonDecoded.h"

#include <QList>

namespace rc {

// The loudness row of a media file's audio: `peaks` in 0...1 in time order
// (600 or fewer), the media's duration in seconds, and the format version.
// Its file in the waveform cache is one compact JSON object
// {"peaks":[...],"duration":...,"version":3}; every key is required.
struct WaveformData {
    static constexpr qint64 currentVersion = 3;

    QList<float> peaks;
    double duration = 0;
    qint64 version = currentVersion;

    bool operator==(const WaveformData &) const = default;

    // Each peak is written as the shortest decimal that reads back to the
    // same single-precision value.
    QJsonValue toJson() const;
    static json::Decoded<WaveformData> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
