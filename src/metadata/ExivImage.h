#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace rc {

// What Exiv2 reads of an image file, behind a type of our own. The reader
// is a module of its own (metadata/exiv), opened at the first image read:
// linked with the program, Exiv2 (a C++ library with its own tables to
// relocate and construct) was loaded by every start before the window's
// first paint, 2 ms on one core. The module links Qt Core and Exiv2 and
// nothing of ours; only the types declared here cross over.
struct ExivImage {
    // Exiv2 knew the format and read the file's metadata.
    bool opened = false;
    // The properties it gave (ImageProperties.h): the pixel size, the
    // {TIFF}, {Exif} and {GPS} dictionaries, the depth.
    QVariantMap properties;
    // The embedded colour profile; empty without one.
    QByteArray iccProfile;
};

// Exiv2's reading of `path`. Without the module (missing, or not what this
// program was built with) nothing is opened: the first call logs why, and
// images are read by QImageReader alone. Blocking; any thread.
ExivImage readExivImage(const QString &path);

// The module's one entry point; it never throws.
using ExivImageEntry = void (*)(const QString &path, ExivImage &image);
inline constexpr char kExivImageEntry[] = "rc_readExivImage";

} // namespace rc
