#include "metadata/TimecodeText.h"

#include <cstdio>

namespace rc {

QString formatTimecode(quint32 frameNumber, qint64 framesPerSecond, bool dropFrame)
{
    const qint64 fps = framesPerSecond;
    if (fps < 1)
        return QStringLiteral("00:00:00:00");
    qint64 frames = frameNumber;
    const bool countsDropped = dropFrame && (fps == 30 || fps == 60);
    if (countsDropped) {
        // SMPTE drop-frame: D frame numbers are skipped at the start of every
        // minute except each tenth one.
        const qint64 dropped = fps == 30 ? 2 : 4;
        const qint64 framesPer10Minutes = fps * 600 - 9 * dropped;
        const qint64 tens = frames / framesPer10Minutes;
        const qint64 rest = frames % framesPer10Minutes;
        frames += 9 * dropped * tens;
        if (rest > dropped)
            frames += dropped * ((rest - dropped) / (fps * 60 - dropped));
    }
    const qint64 hours = frames / (fps * 3600);
    const qint64 minutes = (frames / (fps * 60)) % 60;
    const qint64 seconds = (frames / fps) % 60;
    const qint64 frame = frames % fps;
    char text[64];
    std::snprintf(text, sizeof text, countsDropped ? "%02lld:%02lld:%02lld;%02lld" : "%02lld:%02lld:%02lld:%02lld",
                  static_cast<long long>(hours), static_cast<long long>(minutes), static_cast<long long>(seconds),
                  static_cast<long long>(frame));
    return QString::fromLatin1(text);
}

} // namespace rc
