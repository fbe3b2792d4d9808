#include "model/ImageMetadata.h"

#include "model/FiniteNumber.h"

namespace rc {

ImageCaptureMetadata::ImageCaptureMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.fNumber = finiteOrAbsent(m_fields.fNumber);
    m_fields.exposureTime = finiteOrAbsent(m_fields.exposureTime);
    m_fields.focalLength = finiteOrAbsent(m_fields.focalLength);
    m_fields.gpsLatitude = finiteOrAbsent(m_fields.gpsLatitude);
    m_fields.gpsLongitude = finiteOrAbsent(m_fields.gpsLongitude);
}

bool ImageCaptureMetadata::hasAnyValue() const
{
    const Fields &f = m_fields;
    return f.cameraMake || f.cameraModel || f.cameraSoftware || f.lensModel || f.captureDate || f.isoSpeed ||
           f.fNumber || f.exposureTime || f.focalLength || f.gpsLatitude || f.gpsLongitude;
}

QJsonValue ImageCaptureMetadata::toJson() const
{
    const Fields &f = m_fields;
    return json::ObjectWriter()
        .put("cameraMake", f.cameraMake)
        .put("cameraModel", f.cameraModel)
        .put("cameraSoftware", f.cameraSoftware)
        .put("lensModel", f.lensModel)
        .put("captureDate", f.captureDate)
        .put("isoSpeed", f.isoSpeed)
        .put("fNumber", f.fNumber)
        .put("exposureTime", f.exposureTime)
        .put("focalLength", f.focalLength)
        .put("gpsLatitude", f.gpsLatitude)
        .put("gpsLongitude", f.gpsLongitude);
}

json::Decoded<ImageCaptureMetadata> ImageCaptureMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    Fields f{
        .cameraMake = r.optional<QString>("cameraMake"),
        .cameraModel = r.optional<QString>("cameraModel"),
        .cameraSoftware = r.optional<QString>("cameraSoftware"),
        .lensModel = r.optional<QString>("lensModel"),
        .captureDate = r.optional<QDateTime>("captureDate"),
        .isoSpeed = r.optional<qint64>("isoSpeed"),
        .fNumber = r.optional<double>("fNumber"),
        .exposureTime = r.optional<double>("exposureTime"),
        .focalLength = r.optional<double>("focalLength"),
        .gpsLatitude = r.optional<double>("gpsLatitude"),
        .gpsLongitude = r.optional<double>("gpsLongitude"),
    };
    return r.finish(ImageCaptureMetadata(std::move(f)));
}

ImageMetadata::ImageMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.dpi = finiteOrAbsent(m_fields.dpi);
}

QJsonValue ImageMetadata::toJson() const
{
    const Fields &f = m_fields;
    return json::ObjectWriter()
        .put("width", f.width)
        .put("height", f.height)
        .put("colorSpace", f.colorSpace)
        .put("bitDepth", f.bitDepth)
        .put("dpi", f.dpi)
        .put("hasAlpha", f.hasAlpha)
        .put("capture", f.capture);
}

json::Decoded<ImageMetadata> ImageMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    Fields f{
        .width = r.required<qint64>("width"),
        .height = r.required<qint64>("height"),
        .colorSpace = r.optional<QString>("colorSpace"),
        .bitDepth = r.optional<qint64>("bitDepth"),
        .dpi = r.optional<double>("dpi"),
        .hasAlpha = r.required<bool>("hasAlpha"),
        .capture = r.optional<ImageCaptureMetadata>("capture"),
    };
    return r.finish(ImageMetadata(std::move(f)));
}

} // namespace rc
