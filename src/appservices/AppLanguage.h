#pragma once

#include "core/JsonEnumTexts.h"

#include <QList>
#include <QString>

namespace rc {

// The interface language the user picks. `system` follows the system's
// languages; the other two pin English or Korean from the next start on.
// Identified by the raw text ("system", "en", "ko").
enum class AppLanguage { system, english, korean };

QList<AppLanguage> allAppLanguages();
// The picker's label in the user's language ("language_system", ...).
QString displayName(AppLanguage language);

inline size_t qHash(AppLanguage language, size_t seed = 0) noexcept { return ::qHash(int(language), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::AppLanguage> {
    static constexpr std::array<std::pair<rc::AppLanguage, const char *>, 3> values{
        {{rc::AppLanguage::system, "system"}, {rc::AppLanguage::english, "en"}, {rc::AppLanguage::korean, "ko"}}};
};
