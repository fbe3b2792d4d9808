#include "model/FolderDisplayText.h"

#include "core/Localizable.h"
#include "core/PathComponents.h"

namespace rc {
namespace {

// The last component, as a file URL gives it: "/Volumes/Media/Shoot1/" is
// "Shoot1", the root itself is "/".
QString displayedComponent(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

QString unknownFolderText()
{
    return localized(QStringLiteral("unknown_folder"));
}

} // namespace

QString folderDisplayName(const std::optional<QString> &resolvedPath, const std::optional<QString> &lastKnownPath)
{
    if (resolvedPath)
        return displayedComponent(*resolvedPath);
    if (lastKnownPath)
        return displayedComponent(*lastKnownPath);
    return unknownFolderText();
}

QString folderDisplayPath(const std::optional<QString> &resolvedPath, const std::optional<QString> &lastKnownPath)
{
    if (resolvedPath)
        return withoutTrailingSlashes(*resolvedPath);
    if (lastKnownPath)
        return *lastKnownPath;
    return unknownFolderText();
}

} // namespace rc
