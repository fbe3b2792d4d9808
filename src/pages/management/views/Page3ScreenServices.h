#pragma once

#include "preview/PreviewServices.h"
#include "ui/FileManagerRequests.h"

namespace rc {

class AppPreferences;
class FileIcons;
class Clock;

// What page 3's views use beyond the page model: the preferences they read
// and write (the destination tab, the splitters, the text size), the clock
// their notices and progress run on, the file manager, and the preview's
// services (its player, metadata panel and full-screen viewer). The process
// builds it once; tests give their own.
struct Page3ScreenServices {
    AppPreferences &preferences;
    Clock &clock;
    FileIcons &icons; // every file and library icon of the page
    FileManagerRequests files;
    PreviewServices preview;
};

} // namespace rc
