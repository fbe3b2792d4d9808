#pragma once

#include "core/JsonEnumTexts.h"

#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The editor a stored library belongs to. Written as its raw text.
enum class NLEType { finalCutPro, premierePro };

QList<NLEType> allNLETypes();
QString nleTypeRawText(NLEType type);
// Nothing for any other text (letter case matters).
std::optional<NLEType> nleTypeFromRawText(const QString &text);

inline size_t qHash(NLEType type, size_t seed = 0) noexcept { return ::qHash(int(type), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::NLEType> {
    static constexpr std::array<std::pair<rc::NLEType, const char *>, 2> values{
        {{rc::NLEType::finalCutPro, "finalCutPro"}, {rc::NLEType::premierePro, "premierePro"}}};
};
