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

} // namespace rc
