#pragma once

#include "platform/FileManagerActions.h"

class QMessageBox;
class QWidget;

namespace rc {

// The alert of a reveal or an open that the desktop could not carry out (no
// file manager installed, no application for the file): its title says what
// was asked for what kind of entry ("Could not show the folder"), its text
// in one sentence which entry. Opens without blocking and goes when closed.
QMessageBox *showFileManagerFailure(const platform::FileManagerFailure &failure, QWidget *parent);
QString fileManagerFailureTitle(const platform::FileManagerFailure &failure);

// Makes every such failure of the process show that alert over the active
// window, and log one line.
void installFileManagerFailureAlert();

} // namespace rc
