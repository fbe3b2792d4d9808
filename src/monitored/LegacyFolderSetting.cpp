#include "monitored/LegacyFolderSetting.h"

#include "appservices/AppSettings.h"

#include <QVariant>

namespace rc {

bool LegacyFolderSetting::isMigrated() const
{
    const QVariant value = UserDefaults(appSettingsFilePath()).value(QLatin1String(kMigratedKey));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void LegacyFolderSetting::setMigrated()
{
    UserDefaults(appSettingsFilePath()).setValue(QLatin1String(kMigratedKey), true);
}

std::optional<QByteArray> LegacyFolderSetting::lastSelectedDirectoryBookmark() const
{
    const QVariant value = UserDefaults(appSettingsFilePath()).value(QLatin1String(kBookmarkKey));
    // Our bookmark data is text: the JSON domain gives it back as text.
    if ((value.typeId() != QMetaType::QByteArray && value.typeId() != QMetaType::QString) ||
        value.toByteArray().isEmpty())
        return std::nullopt;
    return value.toByteArray();
}

} // namespace rc
