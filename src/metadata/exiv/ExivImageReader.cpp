#include "metadata/ExivImage.h"
#include "metadata/ImageProperties.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <mutex>
#include <optional>

namespace rc {
namespace {

void initializeExiv2Once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP toolkit must be set up before threads read images at once.
        Exiv2::XmpParser::initialize();
        // HEIC, AVIF and CR3 are read only with the BMFF reader switched on.
        Exiv2::enableBMFF(true);
    });
}

QVariant exivText(const Exiv2::Value &value)
{
    if (value.typeId() != Exiv2::asciiString)
        return {};
    return QString::fromStdString(value.toString()).remove(QChar(0));
}

std::optional<double> rationalAt(const Exiv2::Value &value, long i)
{
    if (i >= value.count())
        return std::nullopt;
    if (value.typeId() == Exiv2::unsignedRational) {
        const auto &list = static_cast<const Exiv2::URationalValue &>(value).value_;
        const Exiv2::URational r = list.at(size_t(i));
        if (r.second == 0)
            return std::nullopt;
        return double(r.first) / double(r.second);
    }
    if (value.typeId() == Exiv2::signedRational) {
        const Exiv2::Rational r = value.toRational(i);
        if (r.second == 0)
            return std::nullopt;
        return double(r.first) / double(r.second);
    }
    return std::nullopt;
}

QVariant exivNumber(const Exiv2::Value &value)
{
    if (const auto r = rationalAt(value, 0))
        return *r;
    return {};
}

bool isExivInteger(const Exiv2::Value &value)
{
    switch (value.typeId()) {
    case Exiv2::unsignedByte: case Exiv2::unsignedShort: case Exiv2::unsignedLong:
    case Exiv2::signedByte: case Exiv2::signedShort: case Exiv2::signedLong:
        return true;
    default:
        return false;
    }
}

QVariant exivIntegerList(const Exiv2::Value &value)
{
    if (!isExivInteger(value))
        return {};
    QVariantList list;
    for (long i = 0; i < value.count(); ++i)
        list.append(qint64(value.toLong(i)));
    return list;
}

// Degrees, minutes and seconds as decimal degrees.
QVariant exivCoordinate(const Exiv2::Value &value)
{
    double degrees = 0;
    double scale = 1;
    bool any = false;
    for (long i = 0; i < std::min(value.count(), 3L); ++i) {
        const auto part = rationalAt(value, i);
        if (!part)
            return {};
        degrees += *part / scale;
        scale *= 60;
        any = true;
    }
    return any ? QVariant(degrees) : QVariant();
}

void put(QVariantMap &map, const char *key, const QVariant &value)
{
    if (value.isValid())
        map.insert(QLatin1StringView(key), value);
}

void putExif(const Exiv2::ExifData &exif, QVariantMap &properties)
{
    QVariantMap tiff, photo, gps;
    const auto find = [&](const char *key) -> const Exiv2::Value * {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? nullptr : &it->value();
    };
    const auto with = [&](const char *key, auto convert) -> QVariant {
        const Exiv2::Value *value = find(key);
        return value ? convert(*value) : QVariant();
    };
    put(tiff, "Make", with("Exif.Image.Make", exivText));
    put(tiff, "Model", with("Exif.Image.Model", exivText));
    put(tiff, "Software", with("Exif.Image.Software", exivText));
    put(tiff, "XResolution", with("Exif.Image.XResolution", exivNumber));
    put(photo, "LensModel", with("Exif.Photo.LensModel", exivText));
    put(photo, "DateTimeOriginal", with("Exif.Photo.DateTimeOriginal", exivText));
    put(photo, "ISOSpeedRatings", with("Exif.Photo.ISOSpeedRatings", exivIntegerList));
    put(photo, "FNumber", with("Exif.Photo.FNumber", exivNumber));
    put(photo, "ExposureTime", with("Exif.Photo.ExposureTime", exivNumber));
    put(photo, "FocalLength", with("Exif.Photo.FocalLength", exivNumber));
    put(gps, "Latitude", with("Exif.GPSInfo.GPSLatitude", exivCoordinate));
    put(gps, "LatitudeRef", with("Exif.GPSInfo.GPSLatitudeRef", exivText));
    put(gps, "Longitude", with("Exif.GPSInfo.GPSLongitude", exivCoordinate));
    put(gps, "LongitudeRef", with("Exif.GPSInfo.GPSLongitudeRef", exivText));
    if (!tiff.isEmpty())
        properties.insert(QLatin1StringView(imageProperty::tiff), tiff);
    if (!photo.isEmpty())
        properties.insert(QLatin1StringView(imageProperty::exif), photo);
    if (!gps.isEmpty())
        properties.insert(QLatin1StringView(imageProperty::gps), gps);
    if (const Exiv2::Value *bits = find("Exif.Image.BitsPerSample"); bits && isExivInteger(*bits) && bits->count() > 0)
        properties.insert(QLatin1StringView(imageProperty::depth), qint64(bits->toLong(0)));
}

} // namespace
} // namespace rc

extern "C" Q_DECL_EXPORT void rc_readExivImage(const QString &path, rc::ExivImage &image)
{
    using namespace rc;
    initializeExiv2Once();
    try {
        // A file of our own choosing: Exiv2 never treats the path as a URL.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path.toStdString()));
        Exiv2::Image::AutoPtr opened = Exiv2::ImageFactory::open(std::move(io));
        if (!opened.get())
            return;
        image.opened = true;
        opened->readMetadata();
        if (opened->pixelWidth() > 0 && opened->pixelHeight() > 0) {
            image.properties.insert(QLatin1StringView(imageProperty::pixelWidth), qint64(opened->pixelWidth()));
            image.properties.insert(QLatin1StringView(imageProperty::pixelHeight), qint64(opened->pixelHeight()));
        }
        putExif(opened->exifData(), image.properties);
        if (opened->iccProfileDefined()) {
            const Exiv2::DataBuf *icc = opened->iccProfile();
            image.iccProfile = QByteArray(reinterpret_cast<const char *>(icc->pData_), qsizetype(icc->size_));
        }
    } catch (const std::exception &) {
        // An unknown format or a damaged header: QImageReader may still know
        // it. What was read before stays.
    }
}
