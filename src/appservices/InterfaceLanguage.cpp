#include "appservices/InterfaceLanguage.h"

#include "core/Localizable.h"

#include <QStringList>

namespace rc {

std::optional<QLocale::Language> interfaceLanguageFromStoredLanguages(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList entries = stored.toList();
    if (entries.isEmpty())
        return std::nullopt;
    for (const QVariant &entry : entries) {
        if (entry.typeId() != QMetaType::QString)
            return std::nullopt;
        // "ko-KR" and "ko_KR" name Korean as "ko" does.
        const QString code = entry.toString().section(u'-', 0, 0).section(u'_', 0, 0);
        if (code == QLatin1StringView("en"))
            return QLocale::English;
        if (code == QLatin1StringView("ko"))
            return QLocale::Korean;
    }
    return QLocale::English;
}

void chooseInterfaceLanguageAtStart(UserDefaults &settings)
{
    setLocalizationLanguage(interfaceLanguageFromStoredLanguages(settings.value(QStringLiteral("AppleLanguages"))));
}

} // namespace rc
