#include "core/UsageKeys.h"

#include "core/PathNormalizer.h"
#include "core/UnicodeText.h"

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
    QString key = canonicalText(fileName.toLower());
    key += QChar(u'\0');
    key += QString::number(sizeBytes);
    return key;
}

} // namespace rc
