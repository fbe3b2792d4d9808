#pragma once

#include "analysis/AnalysisUsageState.h"
#include "core/Clock.h"

namespace rc {

class AnalysisTaskManager;
class DuplicateFileStorageManager;
class FCPLibraryStorageManager;
class FileAnalysisStorageManager;
class FolderAnalysisStorageManager;
class MediaFolderEventBus;
class ReverseIndexView;

// The stores, buses and neighbours the folder analysis works with. Tests
// build their own; shared() wires the process's.
struct AnalysisServices {
    Clock &clock;
    FCPLibraryStorageManager &libraries;
    FolderAnalysisStorageManager &folderAnalyses;
    FileAnalysisStorageManager &fileAnalyses;
    DuplicateFileStorageManager &duplicates;
    AnalysisTaskManager &tasks;
    MediaFolderEventBus &bus;
    // Not owned. None: no reverse index (the analyses match the libraries).
    const ReverseIndexView *index = nullptr;
    // Not owned. None: the do-nothing usage state.
    AnalysisUsageState *usage = nullptr;

    AnalysisUsageState &usageState() const
    {
        static AnalysisUsageState none;
        return usage ? *usage : none;
    }
};

} // namespace rc
