#pragma once

#include "storage/GuardedFileWriter.h"
#include "storage/InFlightLoad.h"
#include "storage/RecordFile.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <optional>

namespace rc {

// The memory, file and loads of one per-file store (records of files keyed by
// volume key or path, kept in memory and written whole as one JSON file).
// The store's own operations take lock() and work on memory() under it; a
// write snapshots memory under the lock, so a deletion never sees the file
// come back. Definitions: PerFileStoreImpl.h, included by the stores' sources.
template<typename R>
class PerFileStore
{
public:
    using Records = QHash<QString, R>;
    // What a load does with records saved in memory before it ended.
    enum class OnLoad { replaceSaved, keepSaved };

    // `storeName` starts every log line ("중복 파일 저장소 로드 실패: ...").
    PerFileStore(const QString &fileName, const QString &tag, const QString &storeName, OnLoad onLoad);
    ~PerFileStore();
    Q_DISABLE_COPY(PerFileStore)

    QMutex &lock() const { return m_lock; }
    const QString &path() const { return m_path; }
    bool factoryResetInProgress() const { return m_factoryResetInProgress.load(); }

    // Under lock():
    std::optional<Records> &memory() { return m_memory; }
    bool hasLoadedFromDisk() const { return m_hasLoadedFromDisk; }
    // Reads the file unless a load already did, taking over a running
    // background read; writes the file back when its keys were migrated.
    void ensureLoadedLocked();
    // Writes memory as it is now, unless the factory reset has begun.
    void writeLocked();

    // Loads the file once; overlapping callers share one read. `owner` is the
    // store object this belongs to: when it is gone the read's result is too.
    QCoro::Task<Records> loadAsync(QPointer<QObject> owner);

    // The record under the file's volume key, else under its path, that
    // `isValid` accepts; nothing before a load. `isValid` runs without the lock.
    template<typename Valid>
    std::optional<R> validRecordFor(const QString &fileURL, Valid isValid) const;

    void deleteFile();
    void prepareForFactoryReset();
    void waitForPendingWrites() { m_writer.waitForIdle(); }

private:
    struct LoadOutcome {
        RecordFileRead<R> read;
        Records migrated;
        bool keysChanged = false;
    };
    enum class LoadRoad { synchronous, background };

    static LoadOutcome loadFromDisk(const QString &path, const QString &storeName, LoadRoad road);
    void installLoadedLocked(const LoadOutcome &outcome);
    std::optional<R> recordUnder(const QString &key) const;

    const QString m_path;
    const QString m_storeName;
    const OnLoad m_onLoad;
    GuardedFileWriter m_writer;

    mutable QMutex m_lock;
    std::optional<Records> m_memory;
    bool m_hasLoadedFromDisk = false;
    // Invalidated by deleteFile and the factory reset: a load that read the
    // file before them must not bring its records back.
    InFlightLoad<LoadOutcome> m_load;
    std::atomic<bool> m_factoryResetInProgress{false};
};

} // namespace rc
