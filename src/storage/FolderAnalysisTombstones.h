#pragma once

#include "storage/AwaitableFileWriter.h"
#include "storage/FolderAnalysisStoreTypes.h"
#include "storage/StoredFolderAnalysis.h"

#include <QFuture>
#include <QList>
#include <QMutex>

#include <qcoro/qcorotask.h>

namespace rc {

struct FolderAnalysisRecords;

// "folder_analysis_tombstones.json": the files removed from the folders,
// carried across runs until a saved records file reflects them. A record
// stored before a tombstone of its folder has the tombstone's paths taken
// out when it is loaded.
//
// A tombstone list is copied and handed to the writer under one lock, so
// the file ends with the newest list whatever order the callers come in.
class FolderAnalysisTombstones
{
public:
    explicit FolderAnalysisTombstones(FolderAnalysisRecords &records);
    FolderAnalysisTombstones(const FolderAnalysisTombstones &) = delete;
    FolderAnalysisTombstones &operator=(const FolderAnalysisTombstones &) = delete;

    // Reads the file into the records (at the store's creation).
    void load();
    QCoro::Task<> recordTombstones(QList<FolderRemovedMatch> removed);
    // The tombstones up to `generationLimit` that `saved` (a records file
    // just written) reflects are dropped, and the file written again.
    void prune(qint64 generationLimit, const StoredFolderAnalyses &saved, bool synchronous);
    // After the writes already asked for, with no new one let in.
    void deleteFile();
    void waitForIdle() { m_file.waitForIdle(); }

private:
    QFuture<bool> submitWrite();
    void writeNow();

    FolderAnalysisRecords &m_records;
    QMutex m_submitLock;
    AwaitableFileWriter m_file;
};

} // namespace rc
