#pragma once

#include "crossindex/AffectedFolderResults.h"
#include "crossindex/NameSizeIndex.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "storage/MediaSourceReference.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

class FolderAnalysisStorageManager;

// Which stored folder analyses one library change touches, and their new
// results. Reads the two library records, the registered folders and the
// folder store's memory only: any thread, and the changes of a batch make
// their keys side by side.
class AffectedFolderMatching
{
public:
    AffectedFolderMatching() = delete;

    struct FolderMatchInfo {
        QString folderURL;                  // the registered folder's resolved path
        QSet<QString> allMatchedPaths;      // changed paths in the folder's tree
        QList<MatchedFile> newMatchedFiles; // those the library references now
    };
    static FolderFileSets buildFolderFileSets(const QList<MediaFolder> &folders);
    // A changed library path as the folders' key maps know it: its usage
    // key, and its volume key unless it is media inside a bundle (matched by
    // path only, as every analysis does).
    struct ChangedPath {
        QString key;
        QString volumeKey; // null: none, or not to be matched by it
    };
    // What one library change looks for in the folders, made from the two
    // records alone: it reads no store, so the changes of a batch make
    // theirs side by side.
    struct LibraryChangeKeys {
        QString libraryPath;
        QString libraryName;
        QHash<QString, MediaSourceReference> current; // usage key -> the library's reference now
        QList<ChangedPath> changed;                   // every path the change touches; empty: none
        QSet<QString> libraryKeys;                    // name-size keys of both records
    };
    static LibraryChangeKeys libraryChangeKeys(const QString &libraryPath,
                                               const std::optional<StoredLibraryData> &cachedData,
                                               const std::optional<StoredLibraryData> &oldData);
    // Whether any accessible folder has files the keys could find.
    static bool anyFolderToMatch(const QList<MediaFolder> &folders, const FolderFileSets &sets);
    static QList<AffectedFolderResult> computeAffectedFolderResults(const LibraryChangeKeys &keys,
                                                                    const QList<MediaFolder> &folders,
                                                                    const FolderFileSets &sets,
                                                                    const NameSizeIndex &libraryNameSizes,
                                                                    FolderAnalysisStorageManager &store);
    static QList<AffectedFolderResult>
    computeAffectedFolderResults(const QString &libraryPath, const std::optional<StoredLibraryData> &cachedData,
                                 const std::optional<StoredLibraryData> &oldData, const QList<MediaFolder> &folders,
                                 const FolderFileSets &sets, const NameSizeIndex &libraryNameSizes,
                                 FolderAnalysisStorageManager &store);
};

} // namespace rc
