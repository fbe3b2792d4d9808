#include "model/LinkIdentityKeys.h"

#include "core/PathNormalizer.h"

namespace rc {

LinkIdentityKeys LinkIdentityKeys::make(const FCPMediaFile &file, std::optional<qint64> sizeBytes)
{
    LinkIdentityKeys keys;
    keys.normalizedName = PathNormalizer::stripCopySuffix(file.name).toLower();
    const QString context = file.url.isEmpty() ? QString()
                                               : PathNormalizer::originalMediaContextKey(file.url).value_or(QString());
    keys.contextKey = context + u'|' + mediaKindName(file.mediaType);
    const qint64 size = sizeBytes.value_or(file.sizeBytes);
    if (size >= 1)
        keys.primaryKey = keys.normalizedName + u'|' + QString::number(size);
    keys.fallbackKey = keys.contextKey + u'|' + keys.normalizedName;
    return keys;
}

} // namespace rc
