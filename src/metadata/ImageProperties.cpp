#include "metadata/ImageProperties.h"

#include <QTimeZone>

#include <cmath>

namespace rc {

namespace {

QVariant member(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1StringView(key));
}

QVariantMap dictionary(const QVariantMap &properties, const char *key)
{
    const QVariant value = member(properties, key);
    return value.metaType() == QMetaType::fromType<QVariantMap>() ? value.toMap() : QVariantMap();
}

bool isInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

std::optional<QString> text(const QVariant &v)
{
    if (v.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return v.toString();
}

// A whole number, or a floating-point number with a whole value (a number
// reads as an integer when it is exactly one).
std::optional<qint64> integer(const QVariant &v)
{
    if (isInteger(v))
        return v.toLongLong();
    if (v.metaType() == QMetaType::fromType<double>()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e18)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<double> number(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<double>() || v.metaType() == QMetaType::fromType<float>() || isInteger(v))
        return v.toDouble();
    return std::nullopt;
}

std::optional<qint64> firstIsoSpeed(const QVariant &v)
{
    if (v.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    const QVariantList list = v.toList();
    if (list.isEmpty())
        return std::nullopt;
    for (const QVariant &element : list)
        if (!integer(element))
            return std::nullopt;
    return integer(list.front());
}

double withReference(double coordinate, const QVariantMap &gps, const char *key, QStringView negative)
{
    const auto reference = text(member(gps, key));
    return reference && *reference == negative ? -coordinate : coordinate;
}

} // namespace

std::optional<QDateTime> parseExifDate(const QString &value)
{
    // The zone of the first use, kept for the life of the process.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime parsed = QDateTime::fromString(value, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!parsed.isValid())
        return std::nullopt;
    const QDateTime local(parsed.date(), parsed.time(), zone);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

double applyLatitudeRef(double latitude, const QVariantMap &gps)
{
    return withReference(latitude, gps, "LatitudeRef", u"S");
}

double applyLongitudeRef(double longitude, const QVariantMap &gps)
{
    return withReference(longitude, gps, "LongitudeRef", u"W");
}

ImageCaptureMetadata imageCaptureMetadata(const QVariantMap &properties)
{
    const QVariantMap tiff = dictionary(properties, imageProperty::tiff);
    const QVariantMap exif = dictionary(properties, imageProperty::exif);
    const QVariantMap gps = dictionary(properties, imageProperty::gps);
    ImageCaptureMetadata::Fields f;
    f.cameraMake = text(member(tiff, "Make"));
    f.cameraModel = text(member(tiff, "Model"));
    f.cameraSoftware = text(member(tiff, "Software"));
    f.lensModel = text(member(exif, "LensModel"));
    if (const auto date = text(member(exif, "DateTimeOriginal")))
        f.captureDate = parseExifDate(*date);
    f.isoSpeed = firstIsoSpeed(member(exif, "ISOSpeedRatings"));
    f.fNumber = number(member(exif, "FNumber"));
    f.exposureTime = number(member(exif, "ExposureTime"));
    f.focalLength = number(member(exif, "FocalLength"));
    if (const auto latitude = number(member(gps, "Latitude")))
        f.gpsLatitude = applyLatitudeRef(*latitude, gps);
    if (const auto longitude = number(member(gps, "Longitude")))
        f.gpsLongitude = applyLongitudeRef(*longitude, gps);
    return ImageCaptureMetadata(std::move(f));
}

ImageMetadata imageMetadataFromProperties(const QVariantMap &properties)
{
    ImageMetadata::Fields f;
    f.width = integer(member(properties, imageProperty::pixelWidth)).value_or(0);
    f.height = integer(member(properties, imageProperty::pixelHeight)).value_or(0);
    f.bitDepth = integer(member(properties, imageProperty::depth));
    const QVariant alpha = member(properties, imageProperty::hasAlpha);
    f.hasAlpha = alpha.metaType() == QMetaType::fromType<bool>() && alpha.toBool();
    f.colorSpace = text(member(properties, imageProperty::profileName));
    f.dpi = number(member(dictionary(properties, imageProperty::tiff), "XResolution"));
    if (!f.dpi)
        f.dpi = number(member(dictionary(properties, imageProperty::jfif), "XDensity"));
    const ImageCaptureMetadata capture = imageCaptureMetadata(properties);
    if (capture.hasAnyValue())
        f.capture = capture;
    return ImageMetadata(std::move(f));
}

} // namespace rc
