#include "model/NLEType.h"

namespace rc {

QList<NLEType> allNLETypes()
{
    return {NLEType::finalCutPro, NLEType::premierePro};
}

QString nleTypeRawText(NLEType type)
{
    return json::enumText(type);
}

std::optional<NLEType> nleTypeFromRawText(const QString &text)
{
    return json::enumFromText<NLEType>(text);
}

} // namespace rc
