#include "metadata/IccProfileName.h"

namespace rc {

namespace {

constexpr qsizetype kHeaderSize = 128;

std::optional<quint32> bigEndian32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at > data.size() - 4)
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

std::optional<QString> asciiDescription(const QByteArray &tag)
{
    const auto count = bigEndian32(tag, 8);
    if (!count || *count == 0 || *count > quint32(tag.size() - 12))
        return std::nullopt;
    QByteArray text = tag.mid(12, qsizetype(*count));
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    if (text.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(text);
}

std::optional<QString> multiLocalizedDescription(const QByteArray &tag)
{
    const auto records = bigEndian32(tag, 8);
    const auto recordSize = bigEndian32(tag, 12);
    if (!records || !recordSize || *records == 0 || *recordSize < 12)
        return std::nullopt;
    const auto length = bigEndian32(tag, 16 + 4);
    const auto offset = bigEndian32(tag, 16 + 8);
    if (!length || !offset || *length == 0 || *length % 2 != 0 || *offset > quint32(tag.size())
        || *length > quint32(tag.size()) - *offset)
        return std::nullopt;
    QString text;
    const auto *p = reinterpret_cast<const uchar *>(tag.constData() + *offset);
    for (quint32 i = 0; i + 1 < *length; i += 2) {
        const char16_t c = char16_t((p[i] << 8) | p[i + 1]);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> iccProfileName(const QByteArray &profile)
{
    const auto tagCount = bigEndian32(profile, kHeaderSize);
    if (!tagCount)
        return std::nullopt;
    const quint32 maxTags = quint32((profile.size() - kHeaderSize - 4) / 12);
    for (quint32 i = 0; i < std::min(*tagCount, maxTags); ++i) {
        const qsizetype entry = kHeaderSize + 4 + qsizetype(i) * 12;
        if (bigEndian32(profile, entry) != 0x64657363u) // 'desc'
            continue;
        const auto offset = bigEndian32(profile, entry + 4);
        const auto size = bigEndian32(profile, entry + 8);
        if (!offset || !size || *offset > quint32(profile.size()) || *size > quint32(profile.size()) - *offset)
            return std::nullopt;
        const QByteArray tag = profile.mid(qsizetype(*offset), qsizetype(*size));
        const auto type = bigEndian32(tag, 0);
        if (type == 0x64657363u) // 'desc'
            return asciiDescription(tag);
        if (type == 0x6d6c7563u) // 'mluc'
            return multiLocalizedDescription(tag);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace rc
