#include "metadata/PngHeaderBound.h"

#include <QtEndian>

namespace rc {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qint64 kSignatureSize = 8;
constexpr qint64 kChunkHeaderSize = 8; // length, type

} // namespace

std::optional<QByteArray> pngHeaderWithinFile(QIODevice &device)
{
    const qint64 size = device.size();
    if (!device.seek(0) || device.read(kSignatureSize) != QByteArrayView(kSignature, kSignatureSize))
        return std::nullopt;
    qint64 offset = kSignatureSize;
    // Each step reads one chunk header and seeks past the chunk, so a file
    // of many small chunks costs its own length in reads at most.
    while (offset + kChunkHeaderSize <= size) {
        if (!device.seek(offset))
            return std::nullopt;
        const QByteArray header = device.read(kChunkHeaderSize);
        if (header.size() != kChunkHeaderSize)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        if (header.sliced(4) == "IDAT")
            return std::nullopt;
        if (qint64(length) > size - offset - kChunkHeaderSize) {
            if (!device.seek(0))
                return std::nullopt;
            QByteArray kept = device.read(offset);
            if (kept.size() != offset)
                return std::nullopt;
            kept.append("\0\0\0\0IDAT", kChunkHeaderSize);
            return kept;
        }
        offset += kChunkHeaderSize + qint64(length) + 4; // data, then its checksum
    }
    // A file that ends between chunks: a reader meets its end while reading
    // a header of a few bytes, which costs nothing.
    return std::nullopt;
}

} // namespace rc
