#include "preview/PlaybackBackend.h"

#include "core/Log.h"
#include "platform/ProgramModule.h"

namespace rc {
namespace {

PlaybackBackend *openModule()
{
    const auto entry = platform::programModuleEntry(QStringLiteral(RC_PLAYBACK_MODULE_FILE),
                                                    QStringLiteral(RC_PLAYBACK_MODULE_PATH), kPlaybackBackendEntry);
    if (!entry) {
        // Every caller holds a backend; a preview has nothing to play with.
        logLine(QStringLiteral("❌ [Preview] 재생 모듈을 열 수 없음: ") + entry.error());
        qFatal("The playback module cannot be opened: %s", qPrintable(entry.error()));
    }
    return reinterpret_cast<PlaybackBackendEntry>(*entry)();
}

} // namespace

PlaybackBackend &playbackBackend()
{
    static PlaybackBackend *const backend = openModule();
    return *backend;
}

} // namespace rc
