#include "storage/DuplicateFileStorageManager.h"

#include "core/Log.h"
#include "storage/StorageFacade.h"
#include "storage/VolumeKeyedRecords.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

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
      m_path(storageFileURL(storageFileName())),
      m_writer(m_path, QStringLiteral("DuplicateFileStorage"), QStringLiteral("중복 파일 저장소 저장 실패: "))
{
}

DuplicateFileStorageManager::~DuplicateFileStorageManager()
{
    m_writer.waitForIdle();
    QMutexLocker lock(&m_lock);
    m_load.waitIfRunning();
}

// ---- loading -------------------------------------------------------------------

DuplicateFileStorageManager::LoadOutcome DuplicateFileStorageManager::loadFromDisk(const QString &path,
                                                                                   LoadRoad road)
{
    LoadOutcome outcome;
    outcome.read =
        readRecordFile<StoredDuplicateFileInfo>(path, [](const QString &key, const json::DecodeError &error) {
            logLine(QStringLiteral("⚠️ 중복 파일 저장소 항목 건너뜀: %1 (%2)").arg(key, error.toString()));
        });
    if (outcome.read.status == RecordFileRead<StoredDuplicateFileInfo>::Status::unreadable) {
        logLine((road == LoadRoad::synchronous ? QStringLiteral("중복 파일 저장소 로드 실패: ")
                                               : QStringLiteral("중복 파일 저장소 비동기 로드 실패: "))
                + outcome.read.error);
        return outcome;
    }
    outcome.migrated =
        migrateToVolumeKeys(outcome.read.records, QStringLiteral("🔄 중복 파일 저장소 마이그레이션 완료: "));
    outcome.keysChanged = keysChanged(outcome.read.records, outcome.migrated);
    return outcome;
}

void DuplicateFileStorageManager::installLoadedLocked(const LoadOutcome &outcome)
{
    if (outcome.read.status == RecordFileRead<StoredDuplicateFileInfo>::Status::unreadable)
        m_writer.markFileUnreadable();
    m_memory = outcome.migrated;
    m_hasLoadedFromDisk = true;
}

void DuplicateFileStorageManager::loadSynchronouslyLocked()
{
    if (m_load.isRunning()) {
        // The background load is reading the file: wait for it instead of
        // reading again, so the two never both install their result.
        installLoadedLocked(m_load.takeRunning());
        return;
    }
    const LoadOutcome outcome = loadFromDisk(m_path, LoadRoad::synchronous);
    installLoadedLocked(outcome);
    if (outcome.keysChanged && !m_factoryResetInProgress.load())
        startWriteLocked();
}

QCoro::Task<StoredDuplicateFiles> DuplicateFileStorageManager::loadAsync()
{
    QPointer<DuplicateFileStorageManager> self(this);
    for (;;) {
        InFlightLoad<LoadOutcome>::Ticket ticket;
        {
            QMutexLocker lock(&m_lock);
            if (m_hasLoadedFromDisk && m_memory) {
                // QCoro's return_value moves from a non-const lvalue: hand it a copy.
                StoredDuplicateFiles copy = *m_memory;
                co_return copy;
            }
            ticket = m_load.join([this] {
                return QtConcurrent::run(&DuplicateFileStorageManager::loadFromDisk, m_path, LoadRoad::background);
            });
        }
        const LoadOutcome outcome = co_await ticket.future;
        if (!self)
            co_return StoredDuplicateFiles{};
        QMutexLocker lock(&m_lock);
        if (!m_load.finish(ticket))
            continue; // deleted or reset while reading: what was read is gone
        // A save that came first already took this load's result (and added
        // its record): installing it again would drop that record.
        if (!m_hasLoadedFromDisk)
            installLoadedLocked(outcome);
        co_return m_memory.value_or(outcome.migrated);
    }
}

// ---- writing ---------------------------------------------------------------------

void DuplicateFileStorageManager::startWriteLocked()
{
    // Queued under the lock, so a deletion never sees the file come back.
    m_writer.write([snapshot = m_memory.value_or(StoredDuplicateFiles{})] { return encodeRecordFile(snapshot); });
}

void DuplicateFileStorageManager::waitForPendingWrites()
{
    m_writer.waitForIdle();
}

// ---- saving and lookups ------------------------------------------------------------

void DuplicateFileStorageManager::saveDuplicates(const QString &fileURL, const QDateTime &fileModificationDate,
                                                 const QList<DuplicateFileInfo> &duplicates)
{
    if (m_factoryResetInProgress.load())
        return;
    {
        QMutexLocker lock(&m_lock);
        if (!m_memory)
            loadSynchronouslyLocked();
    }
    const QString key = volumeKeyOrPath(fileURL);
    logLine(QStringLiteral("📦 중복 파일 저장소 키 생성: ") + key);
    const VolumeFields volume = volumeFieldsOf(fileURL);
    StoredDuplicateFileInfo record;
    record.volumeName = volume.volumeName;
    record.relativePath = volume.relativePath;
    record.filePath = fileURL;
    record.fileModificationDate = fileModificationDate;
    record.storedAt = m_clock.now();
    record.duplicates = duplicates;

    QMutexLocker lock(&m_lock);
    if (!m_memory)
        m_memory = StoredDuplicateFiles{};
    m_memory->insert(key, std::move(record));
    if (!m_factoryResetInProgress.load())
        startWriteLocked();
}

std::optional<StoredDuplicateFileInfo> DuplicateFileStorageManager::validRecordUnder(const QString &key,
                                                                                     const QDateTime &date) const
{
    QMutexLocker lock(&m_lock);
    if (!m_memory)
        return std::nullopt;
    const auto it = m_memory->constFind(key);
    if (it == m_memory->cend())
        return std::nullopt;
    const StoredDuplicateFileInfo &record = *it;
    if (record.version < StoredDuplicateFileInfo::kCurrentVersion)
        return std::nullopt;
    // msecsTo of an invalid date is 0, which would pass any record.
    if (!date.isValid() || !record.fileModificationDate.isValid())
        return std::nullopt;
    if (qAbs(record.fileModificationDate.msecsTo(date)) >= 1000)
        return std::nullopt;
    return record;
}

std::optional<StoredDuplicateFileInfo> DuplicateFileStorageManager::storedDuplicates(
    const QString &fileURL, const QDateTime &currentModificationDate) const
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_hasLoadedFromDisk)
            return std::nullopt;
    }
    if (const std::optional<QString> key = makeVolumeKey(fileURL)) {
        if (auto record = validRecordUnder(*key, currentModificationDate))
            return record;
    }
    return validRecordUnder(fileURL, currentModificationDate);
}

// ---- clearing ---------------------------------------------------------------------

void DuplicateFileStorageManager::deleteStorageFile()
{
    QMutexLocker lock(&m_lock);
    m_memory.reset();
    m_hasLoadedFromDisk = false;
    m_load.invalidate();
    // A write already queued would put the file back after the removal.
    m_writer.waitForIdle();
    m_writer.forgetUnreadableFile();
    QFile::remove(m_path);
}

void DuplicateFileStorageManager::prepareForFactoryReset()
{
    QMutexLocker lock(&m_lock);
    m_factoryResetInProgress.store(true);
    m_memory.reset();
    m_hasLoadedFromDisk = false;
    m_load.invalidate();
}

} // namespace rc
