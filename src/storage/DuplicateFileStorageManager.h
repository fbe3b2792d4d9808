#pragma once

#include "storage/InFlightLoad.h"

#include "core/Clock.h"
#include "storage/GuardedFileWriter.h"
#include "storage/RecordFile.h"
#include "storage/StoredDuplicateFileInfo.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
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
    struct LoadOutcome {
        RecordFileRead<StoredDuplicateFileInfo> read;
        StoredDuplicateFiles migrated;
        bool keysChanged = false;
    };
    enum class LoadRoad { synchronous, background };

    static LoadOutcome loadFromDisk(const QString &path, LoadRoad road);
    void loadSynchronouslyLocked();
    void installLoadedLocked(const LoadOutcome &outcome);
    void startWriteLocked();
    std::optional<StoredDuplicateFileInfo> validRecordUnder(const QString &key, const QDateTime &date) const;

    Clock &m_clock;
    QString m_path;
    GuardedFileWriter m_writer;

    mutable QMutex m_lock;
    std::optional<StoredDuplicateFiles> m_memory;
    bool m_hasLoadedFromDisk = false;
    // Invalidated by deleteStorageFile and the factory reset: a load that read
    // the file before them must not bring its records back.
    InFlightLoad<LoadOutcome> m_load;
    std::atomic<bool> m_factoryResetInProgress{false};
};

} // namespace rc
