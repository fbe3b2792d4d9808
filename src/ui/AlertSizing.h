#pragma once

class QMessageBox;

namespace rc {

// Widens an alert, once its texts are set and before it opens, to what its texts need: its title, which
// the window manager draws in the title bar in a font of its own (often bold
// and larger than the body text) beside the window's buttons, and its
// heading and message, which wrap only past a readable width. Qt sizes a
// message box to its texts in the application's font with a 50-pixel
// margin for the title, so the title bar cut short titles down to "Wa… et".
void fitAlertToItsTexts(QMessageBox *box);

// The width fitAlertToItsTexts gives at least, for the box's current texts.
int alertMinimumWidth(const QMessageBox *box);

} // namespace rc
