#pragma once

namespace rc {

// Joins the subsystems' shared objects to one another before the main window
// starts the restore. Primary instance, main thread, once.
inline void installApplicationServices() {}

} // namespace rc
