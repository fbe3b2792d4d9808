#pragma once

// The rebuild of the used paths from the stored libraries, when neither the
// snapshot nor the stored folder analyses give any: every registered folder
// and subfolder is matched against the libraries' media by exact paths.
// Pure; runs on a pool thread over copies.

#include "analysis/MatchRules.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "storage/StoredLibraryData.h"
#include "usage/LibraryReuseKeys.h"
#include "usage/LibraryUsageKeys.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace rc {

// False for an absent folder, a count below 1, and folders that never hold
// media of their own: bundles and build products by name, the trash and the
// caches by path.
bool shouldAnalyzeFolder(const std::optional<QString> &folderPath, qint64 fileCount);

// One folder's own files against the libraries (keyed once for all the
// folders of a rebuild): originals by their path, links by their target;
// the others reusable by name and size.
FolderAnalysisResult analyzeFolderFiles(const QList<MediaFile> &files, const LibraryUsageKeys &libraries,
                                        const LibraryReuseKeys &keys);

struct UsageRebuildResult {
    QSet<QString> usedPaths;
    struct Analysis {
        QString folderURL;
        QDateTime modificationDate;
        FolderAnalysisResult result;
    };
    QList<Analysis> analyses;
    qint64 processed = 0;
};

// A folder's modification date; nothing when it cannot be read
// (fileModificationDate for the real folders).
using ModificationDate = std::function<std::optional<QDateTime>(const QString &path)>;

void analyzeSubfoldersForUsage(const QList<MediaSubfolder> &subfolders, const LibraryUsageKeys &libraries,
                               const LibraryReuseKeys &keys, const ModificationDate &modificationDate,
                               UsageRebuildResult &out);
// Every folder in order, skipping absent and excluded ones with their trees.
// The libraries are keyed (usage keys and reuse keys) only once a folder is
// to be analysed.
UsageRebuildResult rebuildUsage(const QList<MediaFolder> &folders, const LibraryRecords &libraries,
                                const ModificationDate &modificationDate);

} // namespace rc
