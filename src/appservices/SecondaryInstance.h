#pragma once

namespace rc {

// Whether this process is a second copy of the application, started while
// another one runs: false at start, raised once at launch by the single-
// instance check and never lowered. A secondary instance shows no content,
// configures no analytics and never starts the bootstrap; it hands its URLs
// to the first copy and quits. Thread-safe.
bool isSecondaryInstance();
void becomeSecondaryInstance();

} // namespace rc
