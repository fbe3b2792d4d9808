#pragma once

#include "storage/StoredFolderAnalysis.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class FolderAnalysisRecordsFile;
class P2RestartProfiler;
struct FolderAnalysisRecords;

// A folder's stored analysis found by the folder's path: under its volume
// key, its path, or the key the path index knows for it, in memory and then
// in the cache, the file loaded first where a lookup needs it. Any thread
// for the synchronous ones; the coroutine on the store's thread.
class FolderAnalysisLookups
{
public:
    // `owner`: the store, which the coroutine holds weakly.
    FolderAnalysisLookups(FolderAnalysisRecords &records, FolderAnalysisRecordsFile &file, P2RestartProfiler &profiler,
                          QObject &owner);

    // One record by key; loads the file on this thread (sharing a load under
    // way) when the key is nowhere and the file has not been read yet.
    std::optional<StoredFolderAnalysis> storedRecord(const QString &key);
    // Memory and cache only; `noDiskIO`: the volume key from its cache only.
    std::optional<StoredFolderAnalysis> getFromMemory(const QString &folderURL, bool noDiskIO);
    // The stored record of the current version, the file loaded first when
    // it has not been; not refreshed for the current library snapshot.
    QCoro::Task<std::optional<StoredFolderAnalysis>> findStoredAsync(QString folderURL);
    // Every file path some library uses / every reusable path, over all the
    // records the store holds (memory and cache).
    QSet<QString> allMatchedFilePaths() const;
    QSet<QString> folderUsageStatuses() const;

private:
    FolderAnalysisRecords &m_records;
    FolderAnalysisRecordsFile &m_file;
    P2RestartProfiler &m_profiler;
    QObject &m_owner;
};

} // namespace rc
