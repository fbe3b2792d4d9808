#pragma once

#include "storage/FolderAnalysisStoreTypes.h"
#include "storage/StoredFolderAnalysis.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace rc {

class FolderAnalysisLookups;
struct FolderAnalysisRecords;

// Changes of the stored analyses of folders already held in memory, as the
// libraries and the folders change: files a library now uses, files that
// left a folder, reusable files, and a record refreshed for the current
// library snapshot. A record that is not in memory is left alone. Any
// thread; each change is told through `changed` (the store's save).
class FolderAnalysisMatchUpdates
{
public:
    FolderAnalysisMatchUpdates(FolderAnalysisRecords &records, FolderAnalysisLookups &lookups,
                               std::function<void()> changed);

    // The folder's record in memory with `updated` as its result; none when
    // memory holds no record of it (removed by another thread meanwhile too).
    std::optional<FolderAnalysisUpdatedEntry> storeUpdatedRecord(const QString &folderURL,
                                                                 const FolderAnalysisResult &updated);
    QList<FolderAnalysisUpdatedEntry> applyAppendedMatches(const QList<FolderAppendedMatch> &matches);
    QList<FolderAnalysisUpdatedEntry> applyRemovedMatches(const QList<FolderRemovedMatch> &removals);
    QList<FolderAnalysisUpdatedEntry> addReusableFiles(const QString &folderURL, qint64 count,
                                                       const QStringList &paths);
    // A record matched against an older library snapshot, matched again from
    // the reverse index for a registered root folder; none when it needs no
    // refresh or cannot have one.
    std::optional<StoredFolderAnalysis> refreshForCurrentSnapshot(const StoredFolderAnalysis &record,
                                                                  const QString &folderURL);

private:
    QList<FolderAnalysisUpdatedEntry> finishUpdates(QList<FolderAnalysisUpdatedEntry> entries);

    FolderAnalysisRecords &m_records;
    FolderAnalysisLookups &m_lookups;
    std::function<void()> m_changed;
};

// One LibraryMatch per library (new ids), from library path to its name and
// matched files.
QList<LibraryMatch> makeLibraryMatches(const QHash<QString, QPair<QString, QList<MatchedFile>>> &byLibrary);

} // namespace rc
