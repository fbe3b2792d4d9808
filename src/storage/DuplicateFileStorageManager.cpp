#include "storage/DuplicateFileStorageManager.h"

#include "core/Log.h"
#include "storage/PerFileStoreImpl.h"
#include "storage/VolumeKeyedRecords.h"

namespace rc {

DuplicateFileStorageManager &DuplicateFileStorageManager::shared()
{
    static DuplicateFileStorageManager instance(Clock::system());
    return instance;
}

QString DuplicateFileStorageManager::storageFileName()
{
    return QStringLiteral("duplicate_files_storage.json");
}

DuplicateFileStorageManager::DuplicateFileStorageManager(Clock &clock, QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_store(storageFileName(), QStringLiteral("DuplicateFileStorage"), QStringLiteral("중복 파일 저장소"),
              PerFileStore<StoredDuplicateFileInfo>::OnLoad::replaceSaved)
{
}

DuplicateFileStorageManager::~DuplicateFileStorageManager() = default;

QCoro::Task<StoredDuplicateFiles> DuplicateFileStorageManager::loadAsync()
{
    return m_store.loadAsync(this);
}

void DuplicateFileStorageManager::waitForPendingWrites()
{
    m_store.waitForPendingWrites();
}

void DuplicateFileStorageManager::saveDuplicates(const QString &fileURL, const QDateTime &fileModificationDate,
                                                 const QList<DuplicateFileInfo> &duplicates)
{
    if (m_store.factoryResetInProgress())
        return;
    {
        QMutexLocker lock(&m_store.lock());
        if (!m_store.memory())
            m_store.ensureLoadedLocked();
    }
    const QString key = volumeKeyOrPath(fileURL);
    logLine(QStringLiteral("📦 중복 파일 저장소 키 생성: ") + key);
    StoredDuplicateFileInfo record;
    record.describeFile(fileURL, fileModificationDate, m_clock.now());
    record.duplicates = duplicates;

    QMutexLocker lock(&m_store.lock());
    std::optional<StoredDuplicateFiles> &memory = m_store.memory();
    if (!memory)
        memory = StoredDuplicateFiles{};
    memory->insert(key, std::move(record));
    m_store.writeLocked();
}

std::optional<StoredDuplicateFileInfo> DuplicateFileStorageManager::storedDuplicates(
    const QString &fileURL, const QDateTime &currentModificationDate) const
{
    return m_store.validRecordFor(fileURL, [&](const StoredDuplicateFileInfo &record) {
        return record.matchesFileDate(currentModificationDate);
    });
}

void DuplicateFileStorageManager::deleteStorageFile()
{
    m_store.deleteFile();
}

void DuplicateFileStorageManager::prepareForFactoryReset()
{
    m_store.prepareForFactoryReset();
}

} // namespace rc
