#pragma once

#include "model/FCPMediaFile.h"
#include "model/LibrarySortOrder.h"

#include <QList>

namespace rc {

class AppPreferences;

// The order of page 1's media lists: every video before every audio file
// before every image, whatever the direction; within a kind by the sort
// field (names in the Finder's order; a missing date counts as the distant
// past, equal dates fall back to the names ascending). Stable: files equal on
// every key keep their input order. Pure; any thread.
QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, LibrarySortField field,
                                   LibrarySortDirection direction);
// The same with the field and direction the preferences hold now.
QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, const AppPreferences &preferences);

} // namespace rc
