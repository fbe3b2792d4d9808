#include "ui/ICloudLibraryAlert.h"

#include "library/ICloudLibraryWarning.h"
#include "ui/AlertPresenter.h"

#include <QApplication>
#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// Whether the user chose to continue with the libraries the alert names.
QCoro::Task<bool> askToContinue(QWidget *parent, QStringList inICloud)
{
    const ICloudLibraryWarningAlert warning = makeICloudLibraryWarningAlert(inICloud);
    Alert alert;
    alert.objectName = QStringLiteral("iCloudLibraryWarning");
    alert.title = warning.title;
    alert.message = warning.body;
    alert.buttons = {{warning.continueButton, AlertButton::Role::accept, QStringLiteral("iCloudContinue")},
                     {warning.cancelButton, AlertButton::Role::reject, QStringLiteral("iCloudCancel")}};
    alert.defaultButton = 0;
    QFuture<AlertAnswer> asking = askAlert(parent, alert);
    const AlertAnswer answer = co_await asking;
    co_return answer.button == 0;
}

} // namespace

QCoro::Task<QStringList> filterICloudLibrariesWithWarning(QStringList libraryPaths)
{
    QStringList inICloud;
    for (const QString &path : std::as_const(libraryPaths))
        if (isInICloudDrive(path))
            inICloud.append(path);
    if (inICloud.isEmpty())
        co_return libraryPaths;
    QCoro::Task<bool> asking = askToContinue(QApplication::activeWindow(), inICloud);
    const bool continued = co_await asking;
    co_return filterICloudLibrariesWithWarning(libraryPaths,
                                               [continued](const ICloudLibraryWarningAlert &) { return continued; });
}

QCoro::Task<bool> confirmICloudLibraryIfNeeded(QWidget *parent, QString libraryPath)
{
    if (!isInICloudDrive(libraryPath))
        co_return true;
    QCoro::Task<bool> asking = askToContinue(parent, {libraryPath});
    const bool continued = co_await asking;
    co_return confirmICloudLibraryIfNeeded(libraryPath,
                                           [continued](const ICloudLibraryWarningAlert &) { return continued; });
}

} // namespace rc
