#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace rc {

// The stores and services the settings window's cache deletion touches, in
// the order it touches them.
enum class CacheDeletionStep {
    libraryStore,       // "library_storage.json"
    folderAnalyses,     // "folder_analysis_storage.json", "folder_analysis_tombstones.json"
    metadataCache,      // "global_file_metadata_cache.json" (awaited)
    duplicationTracker, // "file_duplication_cache.json"
    fileAnalyses,       // "file_analysis_storage.json"
    duplicateFiles,     // "duplicate_files_storage.json"
    globalFileUsage,    // "global_file_usage_storage.json"
    folderStructures,   // the per-folder structure files and their index
    symlinkSizes,       // loaded link-target sizes
    pathCaches,         // volume names, keys and locality
    page3Snapshots,     // "page3_snapshots"
    relinkSnapshots,    // "autorelink_snapshots"
    waveforms,          // "waveform_cache"
    reverseIndex,       // "cross_analysis_index.json" and the index in memory
    sameFilePairs,      // in memory only
    stopIdleWorker,     // the cross-library database's idle worker
    indexRows,          // every scan row of "cross.sqlite" (awaited)
    fileRemovals,       // the removals the stores run in the background (awaited)
    startIdleWorker,    // again, when it was running before
    announceCleared,    // the page models learn that the caches are gone
};

// The factory reset's steps before it removes the folders: each store is told
// to write nothing more and forget what it holds.
enum class FactoryResetStep {
    raiseFactoryResetFlag,
    cancelBootstrap,
    monitoredFolders,
    mediaFolders,
    libraryStore,
    folderAnalyses,
    fileAnalyses,
    duplicateFiles,
    globalFileUsage,
    metadataCache,
    duplicationTracker,
    folderStructures,
    reverseIndex,
    page3Snapshots,
    relinkSnapshots,
    waveforms,
    symlinkSizes,
    pathCaches,
    preferences, // the user-defaults domain and "AppleLanguages"
};

// The folders and files the factory reset removes.
struct ApplicationFolders {
    QString storageFolder;    // the storage folder
    QString cacheFolder;      // the user's cache folder + the application id
    QString timingLog;        // "rk_perf_timing.log" in the temporary folder
    QString homeFolder;       // never removed, whatever the others say
};

// What the settings window's maintenance actions call. The process's stores
// behind it are wired in wiring/ProcessMaintenanceTargets.h; tests give fakes
// that record.
class MaintenanceTargets
{
public:
    virtual ~MaintenanceTargets() = default;

    virtual void perform(CacheDeletionStep step) = 0;
    // The awaited steps (metadataCache, indexRows, fileRemovals); the others
    // run as perform().
    virtual QCoro::Task<> performAsync(CacheDeletionStep step) = 0;
    virtual bool isIdleWorkerRunning() const = 0;

    virtual void perform(FactoryResetStep step) = 0;
    virtual ApplicationFolders applicationFolders() const = 0;
    // Ends the process with status 0 at once: no normal termination, no
    // static destructor, so nothing flushes a store on the way out.
    virtual void terminate() = 0;
};

} // namespace rc
