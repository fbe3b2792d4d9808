#pragma once

#include "preview/PreviewServices.h"

#include <functional>

namespace rc {

// What every preview of the window is given: the process's volume events,
// waveform store, metadata cache, place names and metadata preloader, on
// the system clock, with the previews' own playback. Every page's inline
// player, metadata panel and full-screen viewer takes it, so that none
// looks a process-wide service up itself. Main thread.
PreviewServices applicationPreviewServices();

} // namespace rc
