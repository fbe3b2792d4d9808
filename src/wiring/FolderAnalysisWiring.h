#pragma once

namespace rc {

class FolderAnalysisOperations;
class Phase3Launcher;

// The process's folder analysis: Phase 3 of the registry's folders and the
// operations that keep their analyses current, on the shared stores, the
// cross-library index, the usage state and the scanning's rescans. Made by
// installApplicationServices(), which installs the launcher into the
// process's registry; kept for the life of the process. Main thread.
Phase3Launcher &applicationPhase3Launcher();
FolderAnalysisOperations &applicationFolderAnalysis();

} // namespace rc
