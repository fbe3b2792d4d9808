#pragma once

#include <QString>

namespace rc {

// Why the media folder registry refused to add or refresh a folder. Carries
// no folder name or path; the page model that receives it names the folder.
enum class MediaFolderError { alreadyExists, bookmarkCreationFailed, notFound, accessDenied };

// The string-catalog key of the error's text ("folder_already_exists", ...).
QString textKey(MediaFolderError error);
// The text in the user's language.
QString errorDescription(MediaFolderError error);

} // namespace rc
