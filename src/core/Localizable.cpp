#include "core/Localizable.h"

#include "core/TextCatalog.h"

#include <QFile>

#include <atomic>

namespace rc {
namespace {

TextCatalog loadCatalog(const QString &resourcePath)
{
    QFile file(resourcePath);
    return TextCatalog(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

// Each read once, when first asked for, and never written after but through
// its own once-only table. An English lookup never reads the Korean catalog.
const TextCatalog &englishCatalog()
{
    static const TextCatalog catalog = loadCatalog(QStringLiteral(":/i18n/Localizable.en.json"));
    return catalog;
}

const TextCatalog &koreanCatalog()
{
    static const TextCatalog catalog = loadCatalog(QStringLiteral(":/i18n/Localizable.ko.json"));
    return catalog;
}

constexpr int noLanguageOverride = -1;
std::atomic<int> languageOverride{noLanguageOverride};

} // namespace

QString localized(const QString &key, QLocale::Language language)
{
    if (language == QLocale::Korean) {
        if (std::optional<QString> text = koreanCatalog().text(key))
            return *std::move(text);
    }
    return englishCatalog().text(key).value_or(key);
}

QString localized(const QString &key)
{
    const int pinned = languageOverride.load(std::memory_order_relaxed);
    const QLocale::Language language =
        pinned == noLanguageOverride ? QLocale().language() : QLocale::Language(pinned);
    return localized(key, language);
}

void setLocalizationLanguage(std::optional<QLocale::Language> language)
{
    languageOverride.store(language ? int(*language) : noLanguageOverride, std::memory_order_relaxed);
}

} // namespace rc
