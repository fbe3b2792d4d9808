#pragma once

// The iCloud library warning as the program's alert, for the shell and the
// pages' views. The decision itself (which libraries, what the alert says)
// is library/ICloudLibraryWarning.h's. Main thread only.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace rc {

// The libraries to work on, as filterICloudLibrariesWithWarning decides
// them, the user asked over the active window when one is in iCloud Drive.
QCoro::Task<QStringList> filterICloudLibrariesWithWarning(QStringList libraryPaths);

// Whether work on the one library may go on: at once when it is not in
// iCloud Drive, else the user's answer to the alert for it, opened over
// `parent`'s window (no answer, the window gone: it may not).
QCoro::Task<bool> confirmICloudLibraryIfNeeded(QWidget *parent, QString libraryPath);

} // namespace rc
