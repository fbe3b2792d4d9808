#pragma once

#include <QtGlobal>

namespace rc::platform {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC: the reference date
// of Apple's dates in property lists, keyed archives and bookmarks.
inline constexpr qint64 kAppleEpochOffsetSeconds = 978307200;

} // namespace rc::platform
