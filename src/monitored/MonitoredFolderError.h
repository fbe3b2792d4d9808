#pragma once

#include <QString>

namespace rc {

// Why a folder could not be added.
enum class MonitoredFolderError { alreadyExists, bookmarkCreationFailed };

// The catalog key of the error's description ("folder_already_exists").
QString textKey(MonitoredFolderError error);
// The description in the user's language.
QString description(MonitoredFolderError error);

} // namespace rc
