#pragma once

#include "core/JsonDecoded.h"

#include <QString>

#include <optional>

namespace rc {

// Technical metadata of a sound file. Immutable once built; a duration that
// is not finite is stored as 0 (unknown).
class AudioMetadata
{
public:
    struct Fields {
        double duration = 0;   // seconds
        qint64 sampleRate = 0; // hertz; 0 when the format states none
        qint64 channels = 0;   // 0 when the format states none
        std::optional<qint64> bitRate;
        std::optional<QString> codec;
        std::optional<qint64> bitDepth; // absent for compressed formats
        bool operator==(const Fields &) const = default;
    };

    AudioMetadata() = default;
    explicit AudioMetadata(Fields fields);

    const Fields &fields() const { return m_fields; }
    double duration() const { return m_fields.duration; }
    qint64 sampleRate() const { return m_fields.sampleRate; }
    qint64 channels() const { return m_fields.channels; }
    std::optional<qint64> bitRate() const { return m_fields.bitRate; }
    const std::optional<QString> &codec() const { return m_fields.codec; }
    std::optional<qint64> bitDepth() const { return m_fields.bitDepth; }

    bool operator==(const AudioMetadata &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<AudioMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, AudioMetadata &out);

private:
    Fields m_fields;
};

} // namespace rc
