#pragma once

#include "storage/AwaitableFileWriter.h"
#include "storage/StoredGlobalFileUsage.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// The usage snapshot, "global_file_usage_storage.json": the last snapshot
// loaded or saved is kept in memory; every save writes the whole file in the
// background. Main thread; only the reading and writing of the file run on
// other threads.
//
// Writes go through one serial writer, so two saves in quick succession land
// in the order they were made (the file never ends up older than memory),
// and a removal is ordered with them. A load that finishes after a save was
// made meanwhile leaves the saved snapshot in memory: the file it read is
// older than that save.
class GlobalFileUsageStorageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kStorageFileName = "global_file_usage_storage.json";

    static GlobalFileUsageStorageManager &shared();

    explicit GlobalFileUsageStorageManager(QObject *parent = nullptr);
    ~GlobalFileUsageStorageManager() override;
    Q_DISABLE_COPY_MOVE(GlobalFileUsageStorageManager)

    // The memory copy, else the file (read and decoded off the main thread);
    // nothing when neither gives a snapshot. Never fails.
    QCoro::Task<std::optional<StoredGlobalFileUsage>> loadAsync();
    // Returns at once; the file is written afterwards. Nothing once the
    // factory reset has begun.
    void save(const StoredGlobalFileUsage &snapshot);
    void deleteStorage();
    void removeStorageFile();
    void prepareForFactoryReset();

    const std::optional<StoredGlobalFileUsage> &memoryStorage() const { return m_memoryStorage; }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }
    QString storagePath() const { return m_writer.path(); }

    // Reads and decodes a snapshot file on the calling thread.
    static std::expected<StoredGlobalFileUsage, QString> readSnapshot(const QString &path);

    // Waits until every write asked for so far has ended (tests, shutdown).
    void waitForPendingWrites() { m_writer.waitForIdle(); }

private:
    std::optional<StoredGlobalFileUsage> m_memoryStorage;
    bool m_factoryResetInProgress = false;
    // Raised by every save: a load that started before the last save does
    // not install what it read.
    quint64 m_saveGeneration = 0;
    AwaitableFileWriter m_writer;
};

} // namespace rc
