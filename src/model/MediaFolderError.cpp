#include "model/MediaFolderError.h"

#include "core/Localizable.h"

namespace rc {

QString textKey(MediaFolderError error)
{
    switch (error) {
    case MediaFolderError::alreadyExists: return QStringLiteral("folder_already_exists");
    case MediaFolderError::bookmarkCreationFailed: return QStringLiteral("bookmark_creation_failed");
    case MediaFolderError::notFound: return QStringLiteral("folder_not_found");
    case MediaFolderError::accessDenied: return QStringLiteral("folder_access_denied");
    }
    return {};
}

QString errorDescription(MediaFolderError error)
{
    return localized(textKey(error));
}

} // namespace rc
