#include "appservices/AppLanguage.h"

#include "core/Localizable.h"

namespace rc {

QList<AppLanguage> allAppLanguages()
{
    return {AppLanguage::system, AppLanguage::english, AppLanguage::korean};
}

QString displayName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        return localized(QStringLiteral("language_system"));
    case AppLanguage::english:
        return localized(QStringLiteral("language_english"));
    case AppLanguage::korean:
        return localized(QStringLiteral("language_korean"));
    }
    return {};
}

} // namespace rc
