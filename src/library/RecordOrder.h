#pragma once

#include "model/FCPMediaFile.h"

#include <QList>

namespace rc::FCPLibraryAnalyzer {

// Sorts the records by name in plain order of their canonical (NFC) forms,
// stable: equal names keep their order. Made for the many thousand records
// of a library: every name is normalized once, and the records are moved
// into place where they are, so that a large list never stands twice in
// memory.
void sortByName(QList<FCPMediaFile> &files);

} // namespace rc::FCPLibraryAnalyzer
