#include "support/media/ExifImageWriter.h"

#include <QImage>

#include <exiv2/exiv2.hpp>

namespace rc::test {

bool writeTaggedImage(const QString &path, QSize size, const QList<std::pair<QString, QString>> &exifTags,
                      bool withAlpha)
{
    QImage image(size, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(withAlpha ? QColor(30, 120, 200, 128) : QColor(30, 120, 200));
    if (!image.save(path))
        return false;
    if (exifTags.isEmpty())
        return true;
    try {
        Exiv2::Image::AutoPtr tagged = Exiv2::ImageFactory::open(path.toStdString());
        tagged->readMetadata();
        Exiv2::ExifData &exif = tagged->exifData();
        for (const auto &[key, value] : exifTags)
            exif[key.toStdString()] = value.toStdString();
        tagged->writeMetadata();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace rc::test
