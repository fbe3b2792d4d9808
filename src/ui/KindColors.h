#pragma once

#include "model/MediaKind.h"

#include <QColor>
#include <QString>

namespace rc::kindcolors {

// The per-kind colour and symbol of every count, filter and row icon.
inline QColor of(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video: return QColor::fromRgbF(0.2f, 0.45f, 0.78f);
    case MediaKind::audio: return QColor::fromRgbF(0.88f, 0.53f, 0.18f);
    case MediaKind::image: return QColor::fromRgbF(0.28f, 0.64f, 0.42f);
    }
    return QColor::fromRgbF(0.2f, 0.45f, 0.78f);
}

inline QString symbol(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video: return QStringLiteral("video.fill");
    case MediaKind::audio: return QStringLiteral("waveform");
    case MediaKind::image: return QStringLiteral("photo.fill");
    }
    return QStringLiteral("video.fill");
}

// The state colours of the capsules and marks (the dark design's system
// green, orange and red).
inline QColor green() { return QColor(48, 209, 88); }
inline QColor orange() { return QColor(255, 159, 10); }
inline QColor red() { return QColor(255, 69, 58); }
inline QColor primaryText() { return QColor(255, 255, 255, 217); }

} // namespace rc::kindcolors
