#pragma once

#include "model/FolderAnalysisResult.h"
#include "storage/StoredFolderAnalysis.h"

#include <QString>

#include <functional>

namespace rc {

// The store's files in the storage folder.
inline constexpr const char *kFolderAnalysisStorageFileName = "folder_analysis_storage.json";
inline constexpr const char *kFolderAnalysisTombstoneFileName = "folder_analysis_tombstones.json";

// The bounds of the folder analysis store's two levels.
struct FolderAnalysisStoreOptions {
    qint64 maxMemoryStorageSize = 5000;
    qint64 cacheMaxEntries = 10000;
    qint64 cacheMaxBytes = 104857600;
};

// A library now uses a file of a folder.
struct FolderAppendedMatch {
    QString folderURL; // the media folder's path
    QString libraryPath;
    QString libraryName;
    MatchedFile matchedFile;
};

// A file has left a folder.
struct FolderRemovedMatch {
    QString folderURL;
    QString filePath;
};

// A stored record an update changed, under its key.
struct FolderAnalysisUpdatedEntry {
    QString storageKey;
    StoredFolderAnalysis stored;
};

// Whether a record's folder path is held on to by a removal under a path.
using FolderAnalysisKeptPath = std::function<bool(const QString &path)>;

} // namespace rc
