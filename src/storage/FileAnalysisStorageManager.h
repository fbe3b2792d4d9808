#pragma once

#include "core/Clock.h"
#include "storage/PerFileStore.h"
#include "storage/StoredFileAnalysis.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <optional>

namespace rc {

// One file of a folder's batch analysis.
struct FileAnalysisBatchItem {
    QString fileURL; // the file's absolute path
    QString stableKey;
    FolderAnalysisResult result;
    // The file's own modification date; absent: the batch's time stands in
    // (such a record matches no real file and is simply never reused).
    std::optional<QDateTime> fileModificationDate;
};

// Per-file analysis results, reused while the file is unchanged and no
// library has been stored since. Records live in memory and in
// "file_analysis_storage.json"; every save and removal writes the whole file
// at once (off the calling thread, one write after another), a batch save
// changes memory only.
//
// Thread-safe: every operation but loadAsync and removeAnalysesAsync may be
// called from any thread (those two need a thread with an event loop). The
// object itself lives on the main thread, where the library store is read.
// removeAnalysesAsync does its removal on a thread of the store's own, so a
// 50,000-file folder's records are looked through and freed away from the
// caller's event loop; the caller resumes once they are gone.
class FileAnalysisStorageManager : public QObject
{
    Q_OBJECT
public:
    // The newest `storedAt` of the library store's records (nothing: no
    // records). Called on the main thread only.
    using LibraryStampReader = std::function<std::optional<QDateTime>()>;

    static FileAnalysisStorageManager &shared();
    static QString storageFileName();

    explicit FileAnalysisStorageManager(Clock &clock, LibraryStampReader libraryStamp = {},
                                        QObject *parent = nullptr);
    ~FileAnalysisStorageManager() override;

    void saveAnalysis(const QString &fileURL, const QDateTime &fileModificationDate,
                      const FolderAnalysisResult &result);
    void saveAnalysesBatch(const QList<FileAnalysisBatchItem> &items);

    // Loads the file once; callers that overlap share one load, and a first
    // save or removal made meanwhile waits for that same load.
    QCoro::Task<StoredFileAnalyses> loadAsync();

    // Nothing until a load has run; never starts one.
    std::optional<StoredFileAnalysis> validAnalysis(const QString &fileURL, const QDateTime &currentModificationDate);

    // Version 2 or later, modification dates less than 1 s apart, and stored
    // at or after `referenceDate`, or, without one, not older than any record
    // of the library store. Any thread: off the main thread the library
    // store's newest date is the one last read on the main thread (a read is
    // then asked for); before any such read the record counts as not valid.
    bool isRecordValid(const StoredFileAnalysis &record, const QDateTime &currentModificationDate,
                       const std::optional<QDateTime> &referenceDate = std::nullopt);

    void removeAnalysis(const QString &fileURL);
    // Records whose file path `keep` holds on to stay (the folders another
    // registered folder covers); without `keep` every record under the folder goes.
    using KeptPath = std::function<bool(const QString &path)>;
    void removeAnalyses(const QString &folderPath, const KeptPath &keep = {});
    QCoro::Task<> removeAnalysesAsync(QString folderPath, KeptPath keep = {});

    void deleteStorageFile();
    void prepareForFactoryReset();

    // Main thread: reads the library store's newest record date again.
    void refreshLibraryStamp();

    // Waits until every write asked for so far, and every removal under way,
    // has ended (tests, shutdown).
    void waitForPendingWrites();

private:
    qsizetype removeUnderFolderLocked(const QString &folderPath, const KeptPath &keep = {});
    // Outer nothing: not known on this thread yet.
    std::optional<std::optional<QDateTime>> libraryStampForThisThread();

    Clock &m_clock;
    LibraryStampReader m_readLibraryStamp;
    // A load keeps what memory holds: batch saves add records without
    // reading the file, and they are newer than the file's.
    PerFileStore<StoredFileAnalysis> m_store;

    QMutex m_stampLock;
    bool m_stampKnown = false;
    std::optional<QDateTime> m_libraryStamp;
    std::atomic<bool> m_stampRefreshPosted{false};

    // Last: destroyed first, it waits for a removal still running on it.
    QThreadPool m_removals;
};

} // namespace rc
