#include "monitored/LegacyFolderSetting.h"

#include <QSettings>
#include <QVariant>

namespace rc {

bool LegacyFolderSetting::isMigrated() const
{
    const QVariant value = QSettings().value(QLatin1String(kMigratedKey));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Settings files keep text: only the texts a Bool is written as count.
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

void LegacyFolderSetting::setMigrated()
{
    QSettings().setValue(QLatin1String(kMigratedKey), true);
}

std::optional<QByteArray> LegacyFolderSetting::lastSelectedDirectoryBookmark() const
{
    const QVariant value = QSettings().value(QLatin1String(kBookmarkKey));
    if (value.typeId() != QMetaType::QByteArray || value.toByteArray().isEmpty())
        return std::nullopt;
    return value.toByteArray();
}

} // namespace rc
