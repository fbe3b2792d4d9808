#pragma once

#include "metadata/ExtractedMetadata.h"

#include <QString>
#include <QVariantMap>

#include <expected>
#include <optional>

namespace rc {

// The properties of an image file (ImageProperties.h): EXIF, TIFF and GPS
// values, the pixel size and the embedded colour profile's name through
// Exiv2 (JPEG, PNG, TIFF, WebP, camera raw formats, and HEIC, AVIF and CR3
// through its BMFF reader), the pixel format through QImageReader where
// Exiv2 gives no size. Nothing, with the reason, when the file cannot be read
// as an image. Blocking; any thread.
std::expected<QVariantMap, ExtractedMetadata> readImageProperties(const QString &path);

// readImageProperties made into ImageMetadata: `image`, or `error` with
// "Cannot open image" (missing file, a format neither reader knows) or
// "Cannot read image properties".
ExtractedMetadata readImageMetadata(const QString &path);

} // namespace rc
