#include "core/Localizable.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace rc {
namespace {

using Catalog = QHash<QString, QString>;

// A catalog that is missing or not a flat object of texts reads as empty, so
// every lookup falls through to English or to the key: a broken catalog shows
// keys, it never stops the application.
Catalog loadCatalog(const QString &resourcePath)
{
    Catalog catalog;
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return catalog;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            catalog.insert(it.key(), it.value().toString());
    return catalog;
}

struct Catalogs {
    Catalog en = loadCatalog(QStringLiteral(":/i18n/Localizable.en.json"));
    Catalog ko = loadCatalog(QStringLiteral(":/i18n/Localizable.ko.json"));
};

// Never written after initialisation, so readers need no lock.
const Catalogs &catalogs()
{
    static const Catalogs instance;
    return instance;
}

constexpr int noLanguageOverride = -1;
std::atomic<int> languageOverride{noLanguageOverride};

} // namespace

QString localized(const QString &key, QLocale::Language language)
{
    const Catalogs &all = catalogs();
    if (language == QLocale::Korean) {
        const auto it = all.ko.constFind(key);
        if (it != all.ko.constEnd())
            return *it;
    }
    return all.en.value(key, key);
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
