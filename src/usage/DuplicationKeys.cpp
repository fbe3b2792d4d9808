#include "usage/DuplicationKeys.h"

#include "core/PathNormalizer.h"
#include "core/UnicodeText.h"

namespace rc {

QString duplicationIdentityKey(const QString &name, qint64 sizeBytes)
{
    return canonicalText(PathNormalizer::stripCopySuffix(name).toLower()) + u'_' + QString::number(sizeBytes);
}

QString legacyDuplicationKey(const QString &name, qint64 sizeBytes)
{
    return canonicalText(name.toLower()) + u'_' + QString::number(sizeBytes);
}

bool isInBundleLocation(const QString &absolutePath)
{
    return absolutePath.contains(QLatin1StringView(".fcpbundle/"), Qt::CaseInsensitive);
}

bool isLocationUnderFolder(const QString &locationPath, const QString &folderPath)
{
    const QString folder = canonicalText(folderPath);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QString path = canonicalText(locationPath);
    return path == folder || path.startsWith(prefix);
}

} // namespace rc
