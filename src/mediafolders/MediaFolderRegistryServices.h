#pragma once

#include "core/Clock.h"

namespace rc {

class AnalysisTaskManager;
class CrossStoreDirtyQueue;
class FileAnalysisStorageManager;
class FileUsageHooks;
class FolderAnalysisLaunching;
class FolderAnalysisStorageManager;
class GlobalFileMetadataCache;
class MediaFolderEventBus;
class MediaFolderScanning;
class MediaFolderStructureStorageManager;
class MetadataPreloadHooks;
class P2RestartProfiler;
class VolumeEventService;

// What the media folder registry (MediaFoldersManager) is made with: the
// stores it keeps its files in, the buses it tells, and the seams the
// subsystems above it install themselves behind.
struct MediaFolderRegistryServices {
    Clock &clock;
    FolderAnalysisStorageManager &folderAnalyses;
    FileAnalysisStorageManager &fileAnalyses;
    MediaFolderStructureStorageManager &structures;
    GlobalFileMetadataCache &metadataCache;
    P2RestartProfiler &profiler;
    MediaFolderEventBus &page2Bus;
    CrossStoreDirtyQueue &dirtyQueue;
    AnalysisTaskManager &taskManager;
    // Not owned; none: the seam's defaults, which do nothing.
    VolumeEventService *volumeEvents = nullptr;
    MediaFolderScanning *scanning = nullptr;
    FolderAnalysisLaunching *analysis = nullptr;
    FileUsageHooks *usage = nullptr;
    MetadataPreloadHooks *metadata = nullptr;
};

} // namespace rc
