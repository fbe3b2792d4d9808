#include "metadata/FormatDescription.h"

#include <cmath>

namespace rc {

QString fourCharCodeText(FourCharCode code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.append(QChar(char16_t((code >> shift) & 0xff)));
    return text.trimmed();
}

QString videoCodecName(const VideoFormatDescription &description)
{
    struct Name {
        FourCharCode code;
        const char *text;
    };
    static constexpr Name names[] = {
        {fourCharCode("apco"), "ProRes 422 Proxy"}, {fourCharCode("apcs"), "ProRes 422 LT"},
        {fourCharCode("apcn"), "ProRes 422"},       {fourCharCode("apch"), "ProRes 422 HQ"},
        {fourCharCode("ap4h"), "ProRes 4444"},      {fourCharCode("ap4x"), "ProRes 4444 XQ"},
        {fourCharCode("aprn"), "ProRes RAW"},       {fourCharCode("aprh"), "ProRes RAW HQ"},
        {fourCharCode("avc1"), "H.264"},            {fourCharCode("hvc1"), "HEVC (H.265)"},
    };
    for (const Name &name : names)
        if (name.code == description.mediaSubtype)
            return QString::fromLatin1(name.text);
    if (description.mediaSubtype == 0)
        return description.nameWithoutSubtype;
    return fourCharCodeText(description.mediaSubtype);
}

std::optional<qint64> videoBitDepth(const VideoFormatDescription &description)
{
    if (!description.extensions)
        return std::nullopt;
    return description.extensions->bitsPerComponent;
}

std::optional<QString> colorSpaceName(const VideoFormatDescription &description)
{
    if (!description.extensions || !description.extensions->colorPrimaries)
        return std::nullopt;
    const QString &value = *description.extensions->colorPrimaries;
    if (value == QLatin1StringView(primaries::itu709))
        return QStringLiteral("Rec. 709");
    if (value == QLatin1StringView(primaries::itu2020))
        return QStringLiteral("Rec. 2020");
    if (value == QLatin1StringView(primaries::p3d65) || value == QLatin1StringView(primaries::dciP3))
        return QStringLiteral("Display P3");
    return value;
}

std::optional<QString> hdrFormatName(const VideoFormatDescription &description)
{
    if (description.mediaSubtype == fourCharCode("dvh1"))
        return QStringLiteral("Dolby Vision");
    if (!description.extensions)
        return std::nullopt;
    const VideoFormatExtensions &ext = *description.extensions;
    if (ext.logTransferFunction == QString::fromLatin1(transfer::appleLog))
        return QStringLiteral("Apple Log");
    if (ext.transferFunction == QString::fromLatin1(transfer::hlg))
        return QStringLiteral("HDR (HLG)");
    if (ext.transferFunction == QString::fromLatin1(transfer::pq))
        return QStringLiteral("HDR10 (PQ)");
    return std::nullopt;
}

QString scanModeName(const VideoFormatDescription &description)
{
    if (!description.extensions || description.extensions->fieldCount != 2)
        return QStringLiteral("Progressive");
    const std::optional<QString> &detail = description.extensions->fieldDetail;
    if (detail == QString::fromLatin1(fieldDetail::temporalTopFirst))
        return QStringLiteral("Interlaced (TFF)");
    if (detail == QString::fromLatin1(fieldDetail::temporalBottomFirst))
        return QStringLiteral("Interlaced (BFF)");
    return QStringLiteral("Interlaced");
}

std::optional<QString> audioCodecName(const AudioFormatDescription &description)
{
    struct Name {
        FourCharCode code;
        const char *text;
    };
    static constexpr Name names[] = {
        {fourCharCode("aac "), "AAC"},  {fourCharCode(".mp3"), "MP3"},  {fourCharCode("ac-3"), "AC3"},
        {fourCharCode("ec-3"), "E-AC3"}, {fourCharCode("alac"), "Apple Lossless"},
        {fourCharCode("flac"), "FLAC"}, {fourCharCode("lpcm"), "PCM"},
    };
    for (const Name &name : names)
        if (name.code == description.mediaSubtype)
            return QString::fromLatin1(name.text);
    return std::nullopt;
}

std::optional<qint64> roundedToInt64(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value); // halves away from zero
    // 2^63 is exactly representable; every double below it converts safely.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return qint64(rounded);
}

} // namespace rc
