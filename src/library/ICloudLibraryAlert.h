#pragma once

// The iCloud library warning as a modal Qt alert, for the shell and the
// pages (they link Qt Widgets; the library target does not, which is why this
// lives in a header). Main thread only: it blocks while the alert is shown.

#include "library/ICloudLibraryWarning.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace rc {

// Runs the alert modally; true when the user chose the first button.
inline bool presentICloudLibraryWarning(const ICloudLibraryWarningAlert &alert)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.title);
    box.setInformativeText(alert.body);
    QPushButton *continueButton = box.addButton(alert.continueButton, QMessageBox::AcceptRole);
    box.addButton(alert.cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(continueButton);
    box.exec();
    return box.clickedButton() == continueButton;
}

// Shows the warning for these libraries; true when the user chose to continue.
inline bool showICloudLibraryWarning(const QStringList &libraryPaths)
{
    return presentICloudLibraryWarning(makeICloudLibraryWarningAlert(libraryPaths));
}

inline bool confirmICloudLibraryIfNeeded(const QString &libraryPath)
{
    return confirmICloudLibraryIfNeeded(libraryPath, presentICloudLibraryWarning);
}

inline QStringList filterICloudLibrariesWithWarning(const QStringList &libraryPaths)
{
    return filterICloudLibrariesWithWarning(libraryPaths, presentICloudLibraryWarning);
}

} // namespace rc
