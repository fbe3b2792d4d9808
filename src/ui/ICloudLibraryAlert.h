#pragma once

// The iCloud library warning as the program's alert, for the shell and the
// pages (they link Qt Widgets and the shared widgets; the library target
// does not, which is why this lives in a header). Main thread only.

#include "library/ICloudLibraryWarning.h"
#include "ui/AlertPresenter.h"

#include <QApplication>
#include <QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace rc {

// The libraries to work on, as filterICloudLibrariesWithWarning decides
// them, the user asked over the active window when one is in iCloud Drive.
inline QCoro::Task<QStringList> filterICloudLibrariesWithWarning(QStringList libraryPaths)
{
    QStringList inICloud;
    for (const QString &path : std::as_const(libraryPaths))
        if (isInICloudDrive(path))
            inICloud.append(path);
    if (inICloud.isEmpty())
        co_return libraryPaths;
    const ICloudLibraryWarningAlert warning = makeICloudLibraryWarningAlert(inICloud);
    Alert alert;
    alert.title = warning.title;
    alert.message = warning.body;
    alert.buttons = {{warning.continueButton, AlertButton::Role::accept, {}},
                     {warning.cancelButton, AlertButton::Role::reject, {}}};
    alert.defaultButton = 0;
    QFuture<AlertAnswer> asking = askAlert(QApplication::activeWindow(), alert);
    const AlertAnswer answer = co_await asking;
    const bool continued = answer.button == 0;
    co_return filterICloudLibrariesWithWarning(libraryPaths,
                                               [continued](const ICloudLibraryWarningAlert &) { return continued; });
}

} // namespace rc
