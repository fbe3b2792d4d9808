#include "wiring/ApplicationFileManager.h"

#include "platform/FileManagerActions.h"

namespace rc {

void revealInDesktop(const QStringList &paths)
{
    platform::FileManagerActions::shared().reveal(paths);
}

void openInDesktop(const QString &path)
{
    // A refusal has already gone to the failure handler.
    (void)platform::FileManagerActions::shared().open(path);
}

} // namespace rc
