#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace rc {

// Image readers take a PNG chunk's stated length at its word: the PNG reader
// allocates (and clears) a buffer of that size for text, EXIF and palette
// chunks before it finds that the file ends, so a few hundred bytes claiming
// 2 GiB cost 2 GiB. The chunks before the image data are checked here
// against the file's size (their headers only, no chunk is read).
//
// Nothing when `device` is no PNG or every chunk up to the image data lies
// within it: the file may be given to a reader as it is. Otherwise the bytes
// a header reader may be given instead: the file up to the first chunk that
// claims more than the file holds, then an empty image-data chunk header, so
// that a reader stops there with the header chunks before it (the pixel size
// and format) and never asks for the rest. Nothing is decoded from it: the
// image data is not there. Leaves the device's position anywhere.
std::optional<QByteArray> pngHeaderWithinFile(QIODevice &device);

} // namespace rc
