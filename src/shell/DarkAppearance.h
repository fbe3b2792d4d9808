#pragma once

class QApplication;

namespace rc {

// The whole application is dark, every window and panel, whatever the
// desktop's own theme: the Fusion style with a dark palette.
void applyDarkAppearance(QApplication &application);

} // namespace rc
