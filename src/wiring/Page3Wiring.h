#pragma once

namespace rc {

class Page3SyncCoordinator;

// The process's page 3 sync coordinator, over the shared stores and the
// process's folder analysis; made on first use, kept for the life of the
// process. Main thread.
Page3SyncCoordinator &applicationPage3Sync();

} // namespace rc
