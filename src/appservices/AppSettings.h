#pragma once

#include "appservices/UserDefaults.h"

#include <QString>

namespace rc {

// The application's user-defaults domain: one JSON file,
// "$XDG_CONFIG_HOME/com.Quillmoor.reelcask.json" (tests point
// XDG_CONFIG_HOME at a temporary folder). It is the program's only settings
// file: nothing opens a QSettings of the organisation's name.
QString appSettingsFilePath();

// The process-wide domain on appSettingsFilePath(), opened on first use.
UserDefaults &appSettings();

} // namespace rc
