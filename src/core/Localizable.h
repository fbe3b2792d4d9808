#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace rc {

// The text of a catalog key in the user's language (Korean gets the ko
// catalog, every other language the en one), falling back to the English
// text and then to the key itself. The catalogs are read once, on first use;
// safe from any thread.
QString localized(const QString &key);

// The same lookup for a given language, whatever the user's language is.
QString localized(const QString &key, QLocale::Language language);

// Pins the language that localized(key) uses instead of QLocale(); nullopt
// goes back to the user's language. For tests.
void setLocalizationLanguage(std::optional<QLocale::Language> language);

} // namespace rc
