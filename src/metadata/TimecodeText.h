#pragma once

#include <QString>

namespace rc {

// The text of a timecode frame number at a whole frame rate: "HH:MM:SS:FF",
// or "HH:MM:SS;FF" for drop-frame counting, which only 30 and 60 frames per
// second use (a drop-frame flag at any other rate is ignored). Hours are not
// wrapped at 24; a rate below 1 gives "00:00:00:00".
QString formatTimecode(quint32 frameNumber, qint64 framesPerSecond, bool dropFrame);

} // namespace rc
