#include "library/ICloudLibraryWarning.h"

#include "core/Localizable.h"
#include "core/StandardizedPath.h"

namespace rc {

bool isInICloudDrive(const QString &libraryPath)
{
    return standardizedPath(libraryPath).contains(QLatin1String("/Library/Mobile Documents/"));
}

ICloudLibraryWarningAlert makeICloudLibraryWarningAlert(const QStringList &libraryPaths)
{
    ICloudLibraryWarningAlert alert;
    alert.title = localized(QStringLiteral("icloud_library_warning_title"));
    alert.continueButton = localized(QStringLiteral("icloud_library_warning_continue"));
    alert.cancelButton = localized(QStringLiteral("cancel"));
    const QString message = localized(QStringLiteral("icloud_library_warning_message"));
    if (libraryPaths.size() == 1) {
        alert.body = message;
        return alert;
    }
    QStringList lines;
    lines.reserve(libraryPaths.size());
    for (const QString &path : libraryPaths) {
        const QString standardized = standardizedPath(path);
        lines.append(QStringLiteral("• ") + standardized.sliced(standardized.lastIndexOf(u'/') + 1));
    }
    alert.body = message + QStringLiteral("\n\n") + lines.join(u'\n');
    return alert;
}

bool confirmICloudLibraryIfNeeded(const QString &libraryPath, const ICloudWarningPrompt &prompt)
{
    if (!isInICloudDrive(libraryPath))
        return true;
    return prompt(makeICloudLibraryWarningAlert({libraryPath}));
}

QStringList filterICloudLibrariesWithWarning(const QStringList &libraryPaths, const ICloudWarningPrompt &prompt)
{
    QStringList inICloud;
    QStringList others;
    for (const QString &path : libraryPaths)
        (isInICloudDrive(path) ? inICloud : others).append(path);
    if (inICloud.isEmpty())
        return libraryPaths;
    if (!prompt(makeICloudLibraryWarningAlert(inICloud)))
        return others;
    return others + inICloud;
}

} // namespace rc
