#include "pages/libraries/views/Page1FileActions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace rc {

Page1FileActions Page1FileActions::system()
{
    // Until the platform's file-manager actions are merged: the folder that
    // holds the item, opened through the desktop.
    return {[](const QString &path) {
                const QFileInfo info(path);
                const QString folder = info.isDir() && !path.endsWith(QStringLiteral(".fcpbundle"), Qt::CaseInsensitive)
                                           ? path
                                           : info.absolutePath();
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            },
            [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }};
}

} // namespace rc
