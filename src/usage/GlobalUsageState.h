#pragma once

#include "model/UsageColor.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace rc {

// What the usage state holds, on the main thread: the published paths,
// colours and statuses, and the bookkeeping of the background work that
// changes them (generations, what is still due, what is still on its way).
// The usage manager owns it; its parts read and write it in place.
struct GlobalUsageState {
    QSet<QString> usedFilePaths;
    QSet<QString> reusableFilePaths;
    QHash<QString, bool> cachedFolderStatus;
    QHash<QString, UsageColor> folderColors;
    QHash<QString, UsageColor> fileColors;
    QSet<QString> normalizedPathCache;
    QSet<QString> usedFolderPaths;
    qint64 lastNormalizedCacheUpdateMs = -1; // never
    bool needsRecalculation = true;
    QSet<QString> previousUsedFolderPaths;
    QSet<QString> previousAllFolderPathSet;
    qint64 cacheVersion = 0;
    qint64 lastRecalculateMs = -1; // never
    quint64 recalcGeneration = 0;
    bool recalcRunning = false;
    bool snapshotAfterRecalculation = false;
    bool usedFoldersChangedDuringRecalc = false;
    bool debounceRunning = false;
    bool pendingUIUpdate = false;
    QSet<size_t> appliedUsageGuardKeys;
    bool isInitializing = false;
    bool isInitialized = false;
    bool isLoading = false;
    double progress = 0.0;
    QSet<QString> cachedReusableFolderPaths;
    qsizetype reusableFolderPathsCacheCount = -1;
    qint64 pathIndexGeneration = 0;

    // The key index: built once the state exists; key builds of later
    // updates are counted until they land.
    bool keyIndexBuilt = false;
    quint64 keyIndexGeneration = 0;
    int pendingKeyBuilds = 0;
    int backgroundTasks = 0;
};

} // namespace rc
