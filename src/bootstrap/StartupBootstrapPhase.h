#pragma once

#include <QString>

namespace rc {

// Where the start-up restore stands; the restore screen and the pages read it.
enum class StartupBootstrapPhase {
    idle,           // nothing running; a start is allowed
    loading,        // a restore run is under way; the main UI is not usable yet
    partiallyReady, // the folder lists are back; the main UI may show
    ready,          // the restore finished and was verified
    failed,         // timed out or failed verification; the message says why
};

// The case name ("partiallyReady"), which is also the raw value.
QString phaseName(StartupBootstrapPhase phase);

} // namespace rc
