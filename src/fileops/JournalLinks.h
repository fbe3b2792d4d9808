#pragma once

#include "fileops/JournalEntry.h"

#include <QString>

namespace rc {

// Turns the links of a journal's entry to its destination, each only while
// it still reads the text the run found in it (or already the destination,
// which counts as done); a link someone else changed meanwhile keeps its
// text. Gives how many were turned now. Any thread.
int repointEntryLinks(const JournalEntry &entry, const QString &tag);

} // namespace rc
