#include "monitored/MonitoredFolderError.h"

#include "core/Localizable.h"

namespace rc {

QString textKey(MonitoredFolderError error)
{
    switch (error) {
    case MonitoredFolderError::alreadyExists:
        return QStringLiteral("folder_already_exists");
    case MonitoredFolderError::bookmarkCreationFailed:
        return QStringLiteral("bookmark_creation_failed");
    }
    return {};
}

QString description(MonitoredFolderError error)
{
    return localized(textKey(error));
}

} // namespace rc
