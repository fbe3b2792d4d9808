#pragma once

#include "model/ImageMetadata.h"

#include <QVariantMap>

namespace rc {

// The properties of one image as a dictionary, in the terms of the Mac's
// image property reader: top-level keys "PixelWidth", "PixelHeight", "Depth",
// "HasAlpha", "ProfileName", and the sub-dictionaries "{TIFF}", "{Exif}",
// "{GPS}" and "{JFIF}" with their own keys ("Make", "FNumber", "Latitude",
// "LatitudeRef", "XDensity", ...). A value keeps the type the file gave it:
// text (QString), integer (qint64), floating-point number (double), Boolean,
// or list (QVariantList). The reader fills it from Exiv2 and QImageReader;
// the rules below read it.
namespace imageProperty {
inline constexpr char pixelWidth[] = "PixelWidth";
inline constexpr char pixelHeight[] = "PixelHeight";
inline constexpr char depth[] = "Depth";
inline constexpr char hasAlpha[] = "HasAlpha";
inline constexpr char profileName[] = "ProfileName";
inline constexpr char tiff[] = "{TIFF}";
inline constexpr char exif[] = "{Exif}";
inline constexpr char gps[] = "{GPS}";
inline constexpr char jfif[] = "{JFIF}";
} // namespace imageProperty

// ImageMetadata of the properties, fields taken only where they have the
// stated type (0, false or absent otherwise); the capture record is kept only
// when it has any value.
ImageMetadata imageMetadataFromProperties(const QVariantMap &properties);

// The camera, exposure and place facts of the {TIFF}, {Exif} and {GPS}
// dictionaries. EXIF dates carry no zone and are read as local time.
ImageCaptureMetadata imageCaptureMetadata(const QVariantMap &properties);

// The coordinate negated when the GPS dictionary's reference is exactly the
// text "S" (latitude) or "W" (longitude); unchanged otherwise.
double applyLatitudeRef(double latitude, const QVariantMap &gps);
double applyLongitudeRef(double longitude, const QVariantMap &gps);

// "yyyy:MM:dd HH:mm:ss" in the time zone that was current when first used.
std::optional<QDateTime> parseExifDate(const QString &text);

} // namespace rc
