#include "metadata/WaveformCacheKey.h"

#include "core/BookmarkResolution.h"
#include "storage/GlobalFileMetadataCache.h"

#include <charconv>
#include <cmath>

namespace rc {

QString waveformDateText(const std::optional<QDateTime> &modified)
{
    if (!modified || !modified->isValid())
        return QStringLiteral("0");
    const double seconds = double(modified->toMSecsSinceEpoch()) / 1000.0;
    char text[64];
    const double magnitude = std::abs(seconds);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto written = std::to_chars(text, text + sizeof text, seconds,
                                       plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString result = QString::fromLatin1(text, written.ptr - text);
    if (plain && !result.contains(u'.'))
        result += QStringLiteral(".0");
    return result;
}

QString waveformCacheKeyText(const QString &path, qint64 sizeBytes, const std::optional<QDateTime> &modified)
{
    return path + u':' + QString::number(sizeBytes) + u':' + waveformDateText(modified);
}

QString waveformCacheKey(const FCPMediaFile &file)
{
    const QString path = file.isSymlink ? GlobalFileMetadataCache::recordKey(file.url) : file.url;
    return sha256Hex(waveformCacheKeyText(path, file.sizeBytes, file.modificationDate)).left(16);
}

} // namespace rc
