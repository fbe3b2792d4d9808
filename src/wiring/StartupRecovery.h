#pragma once

#include "fileops/FileOperationJournal.h"

class QMessageBox;
class QWidget;

namespace rc {

struct ApplicationPageModels;

// What the start-up recovery did reaches the rest of the program once the
// page models are up: the files it left at their new places take their
// stored records (every library's links, its index rows, media folders and
// snapshots) there by the follow-up a live move uses, the libraries whose
// own entries changed kind are analysed again as after a live embed or
// relocate, and the window says in
// one line what was finished. Main thread; gives the notice it opened on
// `window`, nullptr when there was nothing to say.
QMessageBox *followUpStartupRecovery(const ApplicationPageModels &models,
                                     const FileOperationJournal::Recovery &recovery, QWidget *window);

} // namespace rc
