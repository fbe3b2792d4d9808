#pragma once

#include <QSettings>
#include <QString>

namespace rc {

// The application's user-defaults domain: one JSON file,
// "$XDG_CONFIG_HOME/com.Quillmoor.reelcask.json" (tests point
// XDG_CONFIG_HOME at a temporary folder).
//
// Why JSON and not QSettings' own formats: on Linux the native format is the
// INI format, which stores every value as text, so a Boolean read back is the
// text "true" and a ratio the text "0.45", and a value of the wrong type can
// no longer be told from a right one. The JSON format keeps Booleans, numbers,
// texts and lists of texts as what they are. A file that does not parse reads
// as an empty domain (every preference its default); it is never fatal.
QString appSettingsFilePath();

// The QSettings format behind that file, registered on first use.
QSettings::Format typedSettingsFormat();

// The process-wide settings object on appSettingsFilePath(), opened on first
// use. Main thread only (a QSettings object is not thread-safe); another
// thread opens its own QSettings on the same path and format.
QSettings &appSettings();

} // namespace rc
