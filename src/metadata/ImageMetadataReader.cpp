#include "metadata/ImageMetadataReader.h"

#include "metadata/IccProfileName.h"
#include "metadata/ImageProperties.h"
#include "metadata/PngHeaderBound.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixelFormat>

#include <exiv2/exiv2.hpp>

#include <mutex>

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

// A JPEG whose first segment is a JFIF header: its horizontal density, when
// the header states a unit (1 dots per inch, 2 per centimetre). Unit 0 gives
// only an aspect ratio, which is no resolution.
std::optional<double> jfifDensity(QFile &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(18);
    if (head.size() < 18 || !head.startsWith("\xFF\xD8\xFF\xE0") || head.mid(6, 5) != QByteArrayView("JFIF\0", 5))
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const int unit = p[13];
    const int density = (p[14] << 8) | p[15];
    if (unit == 1)
        return density;
    if (unit == 2)
        return density * 2.54;
    return std::nullopt;
}

// Only the header is read, never the pixels; the bound is there for any
// handler that allocates its image while reading a header.
constexpr int kReaderAllocationLimitMB = 256;

bool isImageFormat(QImage::Format format)
{
    return format > QImage::Format_Invalid && format < QImage::NImageFormats;
}

qint64 bitsPerComponent(QImage::Format format)
{
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    if (pixel.colorModel() == QPixelFormat::Indexed)
        return 8;
    if (pixel.colorModel() == QPixelFormat::Grayscale || pixel.colorModel() == QPixelFormat::Alpha)
        return pixel.bitsPerPixel();
    return pixel.redSize() > 0 ? pixel.redSize() : pixel.bitsPerPixel() / std::max<int>(1, pixel.channelCount());
}

} // namespace

std::expected<QVariantMap, ExtractedMetadata> readImageProperties(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot open image"), true));
    QFile file(path);
    if (!info.isFile())
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot open image"), false));
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot open image"), true));

    initializeExiv2Once();
    QVariantMap properties;
    bool exivOpened = false;
    try {
        // A file of our own choosing: Exiv2 never treats the path as a URL.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path.toStdString()));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::move(io));
        if (image.get()) {
            exivOpened = true;
            image->readMetadata();
            if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
                properties.insert(QLatin1StringView(imageProperty::pixelWidth), qint64(image->pixelWidth()));
                properties.insert(QLatin1StringView(imageProperty::pixelHeight), qint64(image->pixelHeight()));
            }
            putExif(image->exifData(), properties);
            if (image->iccProfileDefined()) {
                const Exiv2::DataBuf *icc = image->iccProfile();
                const QByteArray profile(reinterpret_cast<const char *>(icc->pData_), qsizetype(icc->size_));
                if (const auto name = iccProfileName(profile))
                    properties.insert(QLatin1StringView(imageProperty::profileName), *name);
            }
        }
    } catch (const std::exception &) {
        // An unknown format or a damaged header: QImageReader may still know it.
    }

    QBuffer boundedHeader;
    QIODevice *imageDevice = &file;
    if (auto header = pngHeaderWithinFile(file)) {
        boundedHeader.setData(std::move(*header));
        boundedHeader.open(QIODevice::ReadOnly);
        imageDevice = &boundedHeader;
    }
    QImageReader reader(imageDevice);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kReaderAllocationLimitMB);
    bool qtRead = false;
    if (imageDevice->seek(0) && reader.canRead()) {
        qtRead = true;
        // A header that could not be read leaves the handler's other answers
        // unset (the JPEG handler's pixel format is then whatever its memory
        // held): the format is asked for only after the size was read.
        const QSize size = reader.size();
        if (size.isValid()) {
            if (!properties.contains(QLatin1StringView(imageProperty::pixelWidth))) {
                properties.insert(QLatin1StringView(imageProperty::pixelWidth), qint64(size.width()));
                properties.insert(QLatin1StringView(imageProperty::pixelHeight), qint64(size.height()));
            }
            const QImage::Format format = reader.imageFormat();
            if (isImageFormat(format)) {
                properties.insert(QLatin1StringView(imageProperty::depth), bitsPerComponent(format));
                properties.insert(QLatin1StringView(imageProperty::hasAlpha),
                                  QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha);
            }
        }
    }
    if (const auto density = jfifDensity(file))
        properties.insert(QLatin1StringView(imageProperty::jfif), QVariantMap{{QStringLiteral("XDensity"), *density}});

    if (!exivOpened && !qtRead)
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot open image"), false));
    if (properties.isEmpty())
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot read image properties"), false));
    return properties;
}

ExtractedMetadata readImageMetadata(const QString &path)
{
    auto properties = readImageProperties(path);
    if (!properties)
        return properties.error();
    return {MediaMetadata::image(imageMetadataFromProperties(*properties)), false};
}

} // namespace rc
