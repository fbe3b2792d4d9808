#pragma once

#include <QString>
#include <QStringList>

namespace rc {

// The desktop's file manager as the window's views are handed it. Each call
// looks the process's FileManagerActions up, so that a fake a test installs
// after the screens were made still takes the request; a failure goes to
// its failure handler (the shell's alert). Main thread.
void revealInDesktop(const QStringList &paths);
void openInDesktop(const QString &path);

} // namespace rc
