#pragma once

#include "pages/management/views/Page3FileActions.h"

namespace rc {

class AppPreferences;
class Clock;

// What page 3's views use beyond the page model: the preferences they read
// and write (the destination tab, the splitters, the text size), the clock
// their notices and progress run on, and the file manager. The process
// builds it once; tests give their own preferences, clock and file manager.
struct Page3ScreenServices {
    AppPreferences &preferences;
    Clock &clock;
    Page3FileActions files;
};

} // namespace rc
