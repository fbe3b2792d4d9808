#pragma once

#include "platform/FileManagerActions.h"

class QMessageBox;
class QWidget;

namespace rc {

// The alert of a reveal or an open that the desktop could not carry out (no
// file manager installed, no application for the file): which entry, what
// was asked, and the desktop's own words. Opens without blocking and goes
// when closed.
QMessageBox *showFileManagerFailure(const platform::FileManagerFailure &failure, QWidget *parent);

// Makes every such failure of the process show that alert over the active
// window, and log one line.
void installFileManagerFailureAlert();

} // namespace rc
