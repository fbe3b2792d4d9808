#pragma once

#include "appservices/UserDefaults.h"
#include <QLocale>
#include <QVariant>

#include <optional>


namespace rc {

// The interface language of this run, chosen from the "AppleLanguages" list
// as the previous run left it (AppPreferences rewrites that list from
// `appLanguage` at every start and every change, so a language change takes
// effect at the next start). The first entry whose language is English or
// Korean ("en", "ko", "ko-KR", ...) wins; a list that names neither gives
// English, the catalog of last resort; no list (an empty one, or a value that is not
// a list of texts) gives nothing: the system's language decides.
std::optional<QLocale::Language> interfaceLanguageFromStoredLanguages(const QVariant &stored);

// Reads "AppleLanguages" and pins the catalog language (core/Localizable) for
// this run. Called once at start, before the preferences rewrite the list.
void chooseInterfaceLanguageAtStart(UserDefaults &settings);

} // namespace rc
