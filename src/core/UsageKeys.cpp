#include "core/UsageKeys.h"

#include "core/PathNormalizer.h"
#include "core/UnicodeText.h"

#include <cstdio>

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

QString usageNameSizeKey(const QString &fileName, qint64 sizeBytes)
{
    if (sizeBytes < 1)
        return {};
    // The index keeps one key per file: made in one allocation of its exact
    // length, without the lower-cased and the number texts in between, which
    // a plain ASCII name (the usual one; ASCII is canonical already) does not
    // need. The freed texts would leave holes between the keys kept.
    char digits[24];
    const int digitCount = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(sizeBytes));
    bool ascii = true;
    for (QChar c : fileName)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QString key(fileName.size() + 1 + digitCount, Qt::Uninitialized);
        QChar *out = key.data();
        for (QChar c : fileName) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        }
        *out++ = QChar(u'\0');
        for (int i = 0; i < digitCount; ++i)
            *out++ = QChar(char16_t(digits[i]));
        return key;
    }
    const QString name = canonicalText(fileName.toLower());
    QString key;
    key.reserve(name.size() + 1 + digitCount);
    key.append(name).append(QChar(u'\0')).append(QLatin1StringView(digits, digitCount));
    return key;
}

} // namespace rc
