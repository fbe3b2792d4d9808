#include "appservices/AppSettings.h"

#include <QStandardPaths>

namespace rc {

QString appSettingsFilePath()
{
    // Read each time: tests point XDG_CONFIG_HOME at a temporary folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/com.Quillmoor.reelcask.json");
}

UserDefaults &appSettings()
{
    static UserDefaults settings(appSettingsFilePath());
    return settings;
}

} // namespace rc
