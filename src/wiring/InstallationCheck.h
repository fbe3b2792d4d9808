#pragma once

namespace rc {

class ContentView;

// For the test of an installation: with REELCASK_CHECK_PREVIEW naming a
// video file, once the main window has been drawn the program previews that
// file as a page does (the inline player with the application's preview
// services), opens its HTTP and image-metadata modules, prints one line
// "module: PATH" for each module file the process mapped, and ends: status 0
// when the preview showed a picture, 1 when it said why it cannot (the text
// is printed), 2 when neither came within 30 seconds. Nothing without the
// variable.
void checkInstallationIfAsked(ContentView *mainWindow);

} // namespace rc
