#pragma once

namespace rc {

class LibraryRecordFollowUp;
class Page3SyncCoordinator;

// The process's page 3 sync coordinator, over the shared stores and the
// process's folder analysis; made on first use, kept for the life of the
// process. Main thread.
Page3SyncCoordinator &applicationPage3Sync();

// The process's follow-up of a saved library record, placing files through
// the page 3 sync coordinator; made on first use, kept for the life of the
// process. Main thread.
LibraryRecordFollowUp &applicationRecordFollowUp();

} // namespace rc
