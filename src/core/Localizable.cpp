#include "core/Localizable.h"

#include "core/JsonStreamCodec.h"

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
    const QByteArray bytes = file.readAll();
    // Straight from the text when it is a flat object of texts (the English
    // one is read before the first frame: through a tree it cost three
    // million instructions); any other text through the tree, which leaves
    // out what is not a text.
    json::PullReader in(bytes);
    // Room for every entry at once (a text takes about fifty bytes of the
    // file): the table grew through seven sizes before the first frame.
    catalog.reserve(bytes.size() / 48);
    if (json::StreamCodec<Catalog>::read(in, catalog) && in.atEnd())
        return catalog;
    catalog.clear();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            catalog.insert(it.key(), it.value().toString());
    return catalog;
}

// Each read once, when first asked for, and never written after, so readers
// need no lock. An English lookup never reads the Korean catalog: reading
// both took 6 million instructions, the most of anything the application
// did before its first paint after Qt's own font set-up.
const Catalog &englishCatalog()
{
    static const Catalog catalog = loadCatalog(QStringLiteral(":/i18n/Localizable.en.json"));
    return catalog;
}

const Catalog &koreanCatalog()
{
    static const Catalog catalog = loadCatalog(QStringLiteral(":/i18n/Localizable.ko.json"));
    return catalog;
}

constexpr int noLanguageOverride = -1;
std::atomic<int> languageOverride{noLanguageOverride};

} // namespace

QString localized(const QString &key, QLocale::Language language)
{
    if (language == QLocale::Korean) {
        const Catalog &korean = koreanCatalog();
        const auto it = korean.constFind(key);
        if (it != korean.constEnd())
            return *it;
    }
    return englishCatalog().value(key, key);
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
