#include "metadata/ImageMetadataReader.h"

#include "metadata/ExivImage.h"
#include "metadata/IccProfileName.h"
#include "metadata/ImageProperties.h"
#include "metadata/PngHeaderBound.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixelFormat>

#include <cerrno>

namespace rc {

namespace {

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
    // Only a regular file is read, judged on its descriptor: a FIFO or a
    // device would block the read for good.
    const auto regular = platform::RegularFile::open(path);
    if (!regular) {
        const bool lasting = platform::RegularFile::isNotRegularFile(regular.error()) || regular.error().code == EISDIR;
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot open image"), !lasting));
    }
    QFile file;
    if (!file.open(regular->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::unexpected(ExtractedMetadata::failed(QStringLiteral("Cannot open image"), true));

    ExivImage exiv = readExivImage(regular->path());
    const bool exivOpened = exiv.opened;
    QVariantMap properties = std::move(exiv.properties);
    if (!exiv.iccProfile.isEmpty())
        if (const auto name = iccProfileName(exiv.iccProfile))
            properties.insert(QLatin1StringView(imageProperty::profileName), *name);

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
