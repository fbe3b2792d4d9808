#pragma once

#include "model/UsageGap.h"

namespace rc {

class FCPLibraryStorageManager;
class MonitoredFoldersManager;

// What the monitored folders and the library store leave unknown about the
// question "does a library use this file?": every monitored folder whose
// libraries are not known from a listing (never listed, out of reach with
// nothing listed before, or its listing failed with nothing listed before),
// and every library listed in one that has no stored analysis. A library
// whose drive is away counts by its stored record, as usage does. Main
// thread: reads the manager's state and the store's records in memory.
UsageGaps libraryUsageGaps(const MonitoredFoldersManager &folders, FCPLibraryStorageManager &store);

} // namespace rc
