#include "model/VideoMetadata.h"

#include "model/FiniteNumber.h"

namespace rc {

VideoCaptureMetadata::VideoCaptureMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.gpsLatitude = finiteOrAbsent(m_fields.gpsLatitude);
    m_fields.gpsLongitude = finiteOrAbsent(m_fields.gpsLongitude);
}

bool VideoCaptureMetadata::hasAnyValue() const
{
    const Fields &f = m_fields;
    return f.cameraMake || f.cameraModel || f.software || f.captureDate || f.gpsLatitude || f.gpsLongitude;
}

QJsonValue VideoCaptureMetadata::toJson() const
{
    const Fields &f = m_fields;
    return json::ObjectWriter()
        .put("cameraMake", f.cameraMake)
        .put("cameraModel", f.cameraModel)
        .put("software", f.software)
        .put("captureDate", f.captureDate)
        .put("gpsLatitude", f.gpsLatitude)
        .put("gpsLongitude", f.gpsLongitude);
}

json::Decoded<VideoCaptureMetadata> VideoCaptureMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    Fields f{
        .cameraMake = r.optional<QString>("cameraMake"),
        .cameraModel = r.optional<QString>("cameraModel"),
        .software = r.optional<QString>("software"),
        .captureDate = r.optional<QDateTime>("captureDate"),
        .gpsLatitude = r.optional<double>("gpsLatitude"),
        .gpsLongitude = r.optional<double>("gpsLongitude"),
    };
    return r.finish(VideoCaptureMetadata(std::move(f)));
}

VideoMetadata::VideoMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.frameRate = finiteOrAbsent(m_fields.frameRate);
    m_fields.duration = finiteOrZero(m_fields.duration);
}

QJsonValue VideoMetadata::toJson() const
{
    const Fields &f = m_fields;
    return json::ObjectWriter()
        .put("width", f.width)
        .put("height", f.height)
        .put("frameRate", f.frameRate)
        .put("codec", f.codec)
        .put("bitRate", f.bitRate)
        .put("duration", f.duration)
        .put("colorSpace", f.colorSpace)
        .put("bitDepth", f.bitDepth)
        .put("audioChannels", f.audioChannels)
        .put("audioSampleRate", f.audioSampleRate)
        .put("audioCodec", f.audioCodec)
        .put("capture", f.capture)
        .put("hdrFormat", f.hdrFormat)
        .put("startTimecode", f.startTimecode)
        .put("scanMode", f.scanMode);
}

json::Decoded<VideoMetadata> VideoMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    Fields f{
        .width = r.required<qint64>("width"),
        .height = r.required<qint64>("height"),
        .frameRate = r.optional<double>("frameRate"),
        .codec = r.optional<QString>("codec"),
        .bitRate = r.optional<qint64>("bitRate"),
        .duration = r.required<double>("duration"),
        .colorSpace = r.optional<QString>("colorSpace"),
        .bitDepth = r.optional<qint64>("bitDepth"),
        .audioChannels = r.optional<qint64>("audioChannels"),
        .audioSampleRate = r.optional<qint64>("audioSampleRate"),
        .audioCodec = r.optional<QString>("audioCodec"),
        .capture = r.optional<VideoCaptureMetadata>("capture"),
        .hdrFormat = r.optional<QString>("hdrFormat"),
        .startTimecode = r.optional<QString>("startTimecode"),
        .scanMode = r.optional<QString>("scanMode"),
    };
    return r.finish(VideoMetadata(std::move(f)));
}

} // namespace rc
