#include "model/AudioMetadata.h"

#include "model/FiniteNumber.h"

namespace rc {

AudioMetadata::AudioMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.duration = finiteOrZero(m_fields.duration);
}

QJsonValue AudioMetadata::toJson() const
{
    const Fields &f = m_fields;
    return json::ObjectWriter()
        .put("duration", f.duration)
        .put("sampleRate", f.sampleRate)
        .put("channels", f.channels)
        .put("bitRate", f.bitRate)
        .put("codec", f.codec)
        .put("bitDepth", f.bitDepth);
}

json::Decoded<AudioMetadata> AudioMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    Fields f{
        .duration = r.required<double>("duration"),
        .sampleRate = r.required<qint64>("sampleRate"),
        .channels = r.required<qint64>("channels"),
        .bitRate = r.optional<qint64>("bitRate"),
        .codec = r.optional<QString>("codec"),
        .bitDepth = r.optional<qint64>("bitDepth"),
    };
    return r.finish(AudioMetadata(std::move(f)));
}

} // namespace rc
