#pragma once

#include "core/Clock.h"
#include "storage/PerFileStore.h"
#include "storage/StoredDuplicateFileInfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// Each media file's duplicates, reused while the file is unchanged. Records
// live in memory and in "duplicate_files_storage.json"; every save writes the
// whole file at once (off the main thread, one write after another).
// Main thread: every operation is called there.
class DuplicateFileStorageManager : public QObject
{
    Q_OBJECT
public:
    static DuplicateFileStorageManager &shared();
    static QString storageFileName();

    explicit DuplicateFileStorageManager(Clock &clock, QObject *parent = nullptr);
    ~DuplicateFileStorageManager() override;

    void saveDuplicates(const QString &fileURL, const QDateTime &fileModificationDate,
                        const QList<DuplicateFileInfo> &duplicates);

    // The record of the file when it is version 2 or later and its date lies
    // less than 1 s from `currentModificationDate`. Nothing before a load;
    // never starts one.
    std::optional<StoredDuplicateFileInfo> storedDuplicates(const QString &fileURL,
                                                            const QDateTime &currentModificationDate) const;

    // Loads the file once; overlapping callers share one load, and a first
    // save made meanwhile waits for that same load.
    QCoro::Task<StoredDuplicateFiles> loadAsync();

    void deleteStorageFile();
    void prepareForFactoryReset();

    // Waits until every write asked for so far has ended (tests, shutdown).
    void waitForPendingWrites();

private:
    Clock &m_clock;
    // A load replaces what memory holds: only the first save loads, and it
    // does so before adding its record.
    PerFileStore<StoredDuplicateFileInfo> m_store;
};

} // namespace rc
