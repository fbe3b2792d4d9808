#pragma once

#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

// One library change, as the folder-analysis updates are asked for it: the
// library's record now (nothing when it is gone) and before (nothing when
// there was none or the caller does not have it).
struct AffectedFolderUpdate {
    QString libraryPath;
    std::optional<StoredLibraryData> cachedData;
    std::optional<StoredLibraryData> oldData;
};

// The registered folders' files, for matching one or more library changes.
struct FolderFileSets {
    // root path -> every file path under that media folder
    QHash<QString, QSet<QString>> folderFileSets;
    // root path -> (file path -> name-size key), files of at least 1 byte
    QHash<QString, QHash<QString, QString>> folderNameSizeKeys;
    // root path -> (usage key -> file path): each file under its usage key
    // (core/UsageKeys.h) and under its volume key, so that a library's path
    // finds the folder's file in another spelling of its name and on another
    // mount point of its volume.
    QHash<QString, QHash<QString, QString>> folderPathsByKey;
};

// A directory whose stored analysis a library change recomputed.
struct AffectedFolder {
    QString folderURL; // the directory's absolute path
    FolderAnalysisResult result;
};

// What one library's change does to one directory's stored analysis.
//
// Beside the new result it keeps what the change owns in that directory, so
// a writer can apply the same change again to a record that someone else
// replaced after `result` was computed, instead of storing a result built
// on the older copy.
struct AffectedFolderResult {
    QString folderURL; // the directory's absolute path
    FolderAnalysisResult result;
    bool isRoot = false; // the registered media folder itself

    QString libraryPath;
    QString libraryName;
    QList<MatchedFile> newFiles; // the library's files in this directory's tree now
    QStringList candidates;      // reusable candidates in this directory's tree

    // The directory's result rebuilt on `stored` (another result of the same
    // directory); nothing when the change leaves it as it is.
    std::optional<FolderAnalysisResult> reappliedTo(const FolderAnalysisResult &stored) const;
};

// `old` with the library's entry replaced by `newFiles` (dropped when there
// are none) and the used and reusable lists recomputed; nothing when there
// is nothing to change (no new files, no entry of the library, no candidate).
std::optional<FolderAnalysisResult> rebuiltFolderResult(const FolderAnalysisResult &old, const QString &libraryPath,
                                                        const QString &libraryName,
                                                        const QList<MatchedFile> &newFiles,
                                                        const QStringList &candidates);

// The parent directories of a file path, nearest first, up to and including
// `root`; none once a directory is shorter than `root`.
QStringList directoriesUpTo(const QString &filePath, const QString &root);

} // namespace rc
