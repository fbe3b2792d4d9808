#include "model/FolderDisplayText.h"

#include "core/Localizable.h"

namespace rc {
namespace {

QString withoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return path.left(end);
}

// The last component, as a file URL gives it: "/Volumes/Media/Shoot1/" is
// "Shoot1", the root itself is "/".
QString lastPathComponent(const QString &path)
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
        return lastPathComponent(*resolvedPath);
    if (lastKnownPath)
        return lastPathComponent(*lastKnownPath);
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
