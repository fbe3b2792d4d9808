#pragma once

namespace rc {

// Puts the process's real services behind every seam the subsystems were
// built with: the registry's scanning, analysis, usage and metadata hooks,
// the usage state's and the self-healing's neighbours, the bootstrap's usage
// steps, the deletion's usage check and readiness gate, the duplicate
// tracker's hooks of the file operations, the snapshot removals of a library
// that is forgotten, and the relink's media index warmed after each
// accessibility refresh. Main thread, once, at start-up, before the
// bootstrap starts; later calls do nothing. Reads no file and starts nothing.
void installApplicationServices();

} // namespace rc
