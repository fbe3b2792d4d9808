#include "core/UsageKeys.h"

#include "core/PathNormalizer.h"
#include "core/UnicodeText.h"

#include <charconv>

namespace rc {

QString usagePathKey(const QString &path)
{
    return canonicalText(path);
}

QString usageLinkTargetKey(const QString &target, const QString &linkPath)
{
    return canonicalText(resolveSymlinkDestinationPath(target, linkPath));
}

std::optional<QString> usageLinkTargetKey(const std::optional<QString> &target, const QString &linkPath)
{
    if (!target)
        return std::nullopt;
    return usageLinkTargetKey(*target, linkPath);
}

qsizetype asciiNameSizeKey(QStringView fileName, qint64 sizeBytes, char16_t *out, qsizetype room)
{
    char digits[24];
    const int digitCount = int(std::to_chars(digits, digits + sizeof digits, sizeBytes).ptr - digits);
    const qsizetype size = fileName.size() + 1 + digitCount;
    if (size > room)
        return -1;
    char16_t *to = out;
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return -1;
        *to++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    *to++ = u'\0';
    for (int i = 0; i < digitCount; ++i)
        *to++ = char16_t(digits[i]);
    return size;
}

QString usageNameSizeKey(const QString &fileName, qint64 sizeBytes)
{
    if (sizeBytes < 1)
        return {};
    // The index keeps one key per file: made in one allocation of its exact
    // length, without the lower-cased and the number texts in between, which
    // a plain ASCII name (the usual one; ASCII is canonical already) does not
    // need. The freed texts would leave holes between the keys kept.
    char16_t ascii[256];
    const qsizetype size = asciiNameSizeKey(fileName, sizeBytes, ascii, std::size(ascii));
    if (size >= 0)
        return QString(reinterpret_cast<const QChar *>(ascii), size);
    char digits[24];
    const int digitCount = int(std::to_chars(digits, digits + sizeof digits, sizeBytes).ptr - digits);
    const QString name = canonicalText(fileName.toLower());
    QString key;
    key.reserve(name.size() + 1 + digitCount);
    key.append(name).append(QChar(u'\0')).append(QLatin1StringView(digits, digitCount));
    return key;
}

} // namespace rc
