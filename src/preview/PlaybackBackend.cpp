#include "preview/PlaybackBackend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace rc {
namespace {

// Beside the program, where the build puts the application's; else where
// the build made it (the test programs live elsewhere in the tree).
QString modulePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/" RC_PLAYBACK_MODULE_FILE);
    return QFileInfo::exists(beside) ? beside : QStringLiteral(RC_PLAYBACK_MODULE_PATH);
}

PlaybackBackend *openModule()
{
    QLibrary module(modulePath());
    const auto entry = reinterpret_cast<PlaybackBackendEntry>(module.resolve(kPlaybackBackendEntry));
    if (!entry)
        qFatal("The playback module cannot be opened: %s", qPrintable(module.errorString()));
    // Never unloaded: what it made lives as long as the process.
    return entry();
}

} // namespace

PlaybackBackend &playbackBackend()
{
    static PlaybackBackend *const backend = openModule();
    return *backend;
}

} // namespace rc
