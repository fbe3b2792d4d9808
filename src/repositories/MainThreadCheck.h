#pragma once

namespace rc {

// The repositories are made, used and released on the main thread; a
// release elsewhere is a caller's bug (checked in debug builds).
void assertOnMainThread(const char *what);

} // namespace rc
