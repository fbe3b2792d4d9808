#include "storage/FolderAnalysisStorageManager.h"

#include "core/Debouncer.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/VolumePaths.h"
#include "storage/P2RestartProfiler.h"
#include "storage/RecordFile.h"
#include "storage/ReverseIndexView.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "storage/VolumeKeyedRecords.h"

#include <QPointer>
#include <QThread>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rc {

FolderAnalysisStorageManager &FolderAnalysisStorageManager::shared()
{
    static FolderAnalysisStorageManager instance(Clock::system(), P2RestartProfiler::shared());
    return instance;
}

FolderAnalysisStorageManager::FolderAnalysisStorageManager(Clock &clock, P2RestartProfiler &profiler)
    : FolderAnalysisStorageManager(clock, profiler, Options())
{
}

FolderAnalysisStorageManager::FolderAnalysisStorageManager(Clock &clock, P2RestartProfiler &profiler, Options options)
    : m_clock(clock),
      m_profiler(profiler),
      m_options(options),
      m_saveDebouncer(std::make_unique<Debouncer>(kSaveDelay, [this] { startPendingSave(); }, clock)),
      m_lruCache(std::make_unique<LRUCache<QString, StoredFolderAnalysis>>(options.cacheMaxEntries,
                                                                            options.cacheMaxBytes)),
      m_recordsFile(storageFileURL(QLatin1StringView(kStorageFileName)), QStringLiteral("FolderAnalysisStorage"),
                    QStringLiteral("JSON 저장소 저장 실패: ")),
      m_tombstoneFile(storageFileURL(QLatin1StringView(kTombstoneFileName)), QStringLiteral("Tombstone"),
                      QStringLiteral("🪦 [Tombstone] 기록 실패: "))
{
    TerminationFlush::shared().add(this, [this] {
        if (m_factoryResetInProgress.load())
            return;
        // The second call finds no pending save and returns at once unless
        // tombstones are still recorded (the first write failed): one more try.
        flushPendingJSONSave();
        flushPendingJSONSave();
    });
    loadTombstones();
}

FolderAnalysisStorageManager::~FolderAnalysisStorageManager()
{
    std::optional<PendingSave> pending;
    {
        QMutexLocker lock(&m_lock);
        pending = std::exchange(m_pendingSave, std::nullopt);
    }
    if (pending)
        pending->token.cancel();
    m_loadPool.waitForDone();
    m_recordsFile.waitForIdle();
    m_tombstoneFile.waitForIdle();
}

// ---- saving --------------------------------------------------------------------

QDateTime FolderAnalysisStorageManager::storedAtNowLocked() const
{
    // Dates reach the files as whole seconds. A tombstone is recorded on the
    // next whole second after its removal and no record built later is dated
    // before it, so "stored at or after the tombstone" means the same in
    // memory and after a restart, also within one second.
    const QDateTime now = m_clock.now();
    return m_tombstoneTimeFloor.isValid() && now < m_tombstoneTimeFloor ? m_tombstoneTimeFloor : now;
}

void FolderAnalysisStorageManager::storeRecordLocked(const QString &key, const StoredFolderAnalysis &record)
{
    m_memoryStorage->insert(key, record);
    if (key != record.folderPath)
        m_pathToStableKeyIndex.insert(record.folderPath, key);
}

void FolderAnalysisStorageManager::saveAnalysis(const QString &folderURL, const QDateTime &modificationDate,
                                                const FolderAnalysisResult &result)
{
    if (m_factoryResetInProgress.load())
        return;
    const QString key = volumeKeyOrPath(folderURL);
    if (result.totalFiles == 0 && result.libraryMatches.isEmpty()) {
        // An empty result must not wipe an analysis that found files (a scan
        // that saw nothing yet, an unmounted volume).
        QMutexLocker lock(&m_lock);
        if (m_memoryStorage) {
            const auto it = m_memoryStorage->constFind(key);
            if (it != m_memoryStorage->cend() && it->analysisResult.totalFiles >= 1)
                return;
        }
    }
    // Built before the lock: the volume services may ask the file system.
    StoredFolderAnalysis record;
    record.describeFolder(folderURL, modificationDate);
    record.analysisResult = result;
    record.librarySnapshotID = currentLibrarySnapshotID();
    {
        QMutexLocker lock(&m_lock);
        if (!m_memoryStorage)
            m_memoryStorage.emplace();
        record.storedAt = storedAtNowLocked();
        storeRecordLocked(key, record);
        if (m_memoryStorage->size() > m_options.maxMemoryStorageSize)
            trimMemoryStorageLocked();
        m_lruCache->setValue(key, record, kRecordCost);
    }
    scheduleJSONSave();
}

void FolderAnalysisStorageManager::saveAnalyses(const QList<SaveEntry> &entries)
{
    if (m_factoryResetInProgress.load())
        return;
    QList<BatchEntry> batch;
    batch.reserve(entries.size());
    for (const SaveEntry &entry : entries) {
        const std::optional<QString> name = cachedVolumeName(entry.folderURL);
        const std::optional<QString> root = volumeRootURL(entry.folderURL);
        const QString key =
            name && root ? *name + u':' + volumeRelativePath(entry.folderURL, *root) : entry.folderURL;
        batch.append(BatchEntry{entry.folderURL, entry.modificationDate, entry.result, key});
    }
    saveRecordsBatch(batch);
}

FolderAnalysisStorageManager::BatchRecord
FolderAnalysisStorageManager::makeBatchRecord(const BatchEntry &entry, const std::optional<QString> &volumeRoot,
                                              const std::optional<QString> &volumeName, const QDateTime &time)
{
    std::optional<QString> relativePath;
    const qsizetype colon = entry.storageKey.indexOf(u':');
    if (colon >= 0) {
        const QString after = entry.storageKey.mid(colon + 1);
        if (!after.isEmpty())
            relativePath = after;
    } else if (volumeRoot && isSameOrInside(entry.folderURL, *volumeRoot)) {
        QString rest = entry.folderURL.mid(volumeRoot->size());
        if (rest.startsWith(u'/'))
            rest.remove(0, 1);
        relativePath = rest.isEmpty() ? QStringLiteral("/") : rest;
    }
    StoredFolderAnalysis record;
    record.volumeName = volumeName;
    record.relativePath = relativePath;
    record.folderPath = entry.folderURL;
    record.folderModificationDate = entry.modificationDate;
    record.storedAt = time;
    record.analysisResult = entry.result;
    record.librarySnapshotID = entry.librarySnapshotID;
    return BatchRecord{entry.storageKey, entry.folderURL, record, entry.modificationDate};
}

void FolderAnalysisStorageManager::saveRecordsBatch(const QList<BatchEntry> &entries)
{
    if (m_factoryResetInProgress.load() || entries.isEmpty())
        return;
    // One volume look-up for the whole batch, from its first folder.
    const QString &first = entries.first().folderURL;
    const std::optional<QString> volumeName = cachedVolumeName(first);
    const std::optional<QString> volumeRoot = volumeRootURL(first);
    QDateTime time;
    {
        QMutexLocker lock(&m_lock);
        time = storedAtNowLocked();
    }
    QList<BatchRecord> built;
    built.reserve(entries.size());
    for (const BatchEntry &entry : entries)
        built.append(makeBatchRecord(entry, volumeRoot, volumeName, time));

    QList<LRUCache<QString, StoredFolderAnalysis>::Item> items;
    items.reserve(built.size());
    {
        QMutexLocker lock(&m_lock);
        if (!m_memoryStorage)
            m_memoryStorage.emplace();
        m_memoryStorage->reserve(m_memoryStorage->size() + built.size());
        for (const BatchRecord &record : std::as_const(built)) {
            storeRecordLocked(record.storageKey, record.data);
            items.append({record.storageKey, record.data, kRecordCost});
        }
        m_lruCache->setValues(std::move(items));
        if (m_memoryStorage->size() > m_options.maxMemoryStorageSize)
            trimMemoryStorageLocked();
    }
    scheduleJSONSave();
}

void FolderAnalysisStorageManager::trimMemoryStorageLocked()
{
    if (!m_memoryStorage || m_memoryStorage->size() <= m_options.maxMemoryStorageSize)
        return;
    const qint64 n = m_memoryStorage->size() - m_options.maxMemoryStorageSize;
    QList<std::pair<QString, QDateTime>> byDate;
    byDate.reserve(m_memoryStorage->size());
    for (auto it = m_memoryStorage->cbegin(); it != m_memoryStorage->cend(); ++it)
        byDate.append({it.key(), it->storedAt});
    std::stable_sort(byDate.begin(), byDate.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    for (qint64 i = 0; i < n; ++i) {
        const QString &key = byDate.at(i).first;
        const auto it = m_memoryStorage->find(key);
        if (it == m_memoryStorage->end())
            continue;
        m_lruCache->setValue(key, *it, kRecordCost);
        m_memoryStorage->erase(it);
    }
    logLine(QStringLiteral("🧹 [FolderAnalysisStorage] memoryStorage 정리: %1개 제거 (LRU 승격), 현재 %2개")
                .arg(n)
                .arg(m_memoryStorage->size()));
}

void FolderAnalysisStorageManager::rebuildPathIndexLocked()
{
    m_pathToStableKeyIndex.clear();
    if (!m_memoryStorage)
        return;
    auto add = [this](const QString &key, const StoredFolderAnalysis &record) {
        if (record.folderPath.isEmpty())
            return;
        // A volume key wins over a path key for the same folder.
        if (key.startsWith(u'/')) {
            if (!m_pathToStableKeyIndex.contains(record.folderPath))
                m_pathToStableKeyIndex.insert(record.folderPath, key);
        } else {
            m_pathToStableKeyIndex.insert(record.folderPath, key);
        }
    };
    for (auto it = m_memoryStorage->cbegin(); it != m_memoryStorage->cend(); ++it)
        add(it.key(), it.value());
    // Records the memory bound moved into the cache stay findable by path.
    for (const auto &[key, record] : m_lruCache->allEntries())
        if (!m_memoryStorage->contains(key))
            add(key, record);
}

void FolderAnalysisStorageManager::scheduleJSONSave()
{
    std::optional<PendingSave> previous;
    {
        QMutexLocker lock(&m_lock);
        const qint64 generation = ++m_jsonSaveGeneration;
        previous = std::exchange(m_pendingSave, PendingSave{generation, CancellationToken()});
    }
    // A save of an earlier change that is still loading gives way to this one.
    if (previous)
        previous->token.cancel();
    if (QThread::currentThread() == thread())
        m_saveDebouncer->schedule();
    else
        QMetaObject::invokeMethod(this, [this] { m_saveDebouncer->schedule(); }, Qt::QueuedConnection);
}

void FolderAnalysisStorageManager::startPendingSave()
{
    std::optional<PendingSave> pending;
    {
        QMutexLocker lock(&m_lock);
        pending = m_pendingSave;
    }
    // Nothing when a flush or a factory reset took the change meanwhile.
    if (!pending || pending->token.isCancelled())
        return;
    runSaveTask(pending->generation, pending->token); // detached: it holds the store weakly
}

QCoro::Task<> FolderAnalysisStorageManager::runSaveTask(qint64 generation, CancellationToken token)
{
    QPointer<FolderAnalysisStorageManager> self(this);
    if (!isLoaded()) {
        // Never replace the file before its records have been merged.
        co_await loadAsync();
        if (!self || token.isCancelled())
            co_return;
    }
    if (auto submitted = submitRecordsWrite(false)) {
        const bool written = co_await submitted->done;
        if (!self)
            co_return;
        if (written)
            pruneTombstones(submitted->tombstoneGeneration, submitted->snapshot, false);
    }
    QMutexLocker lock(&m_lock);
    if (m_jsonSaveGeneration == generation)
        m_pendingSave.reset();
}

StoredFolderAnalyses FolderAnalysisStorageManager::makeSaveSnapshot() const
{
    StoredFolderAnalyses snapshot;
    QList<std::pair<QString, StoredFolderAnalysis>> cached;
    {
        QMutexLocker lock(&m_lock);
        if (m_memoryStorage)
            snapshot = *m_memoryStorage;
        cached = m_lruCache->allEntries();
    }
    for (auto &[key, record] : cached)
        if (!snapshot.contains(key))
            snapshot.insert(key, std::move(record));
    return snapshot;
}

FolderAnalysisStorageManager::SubmittedWrite FolderAnalysisStorageManager::snapshotForWrite() const
{
    SubmittedWrite write;
    {
        // Read before the snapshot: every tombstone up to it is reflected.
        QMutexLocker lock(&m_lock);
        write.tombstoneGeneration = m_tombstoneGeneration;
    }
    write.snapshot = makeSaveSnapshot();
    return write;
}

std::optional<FolderAnalysisStorageManager::SubmittedWrite> FolderAnalysisStorageManager::submitRecordsWrite(bool allowEmpty)
{
    QMutexLocker submit(&m_recordsSubmitLock);
    SubmittedWrite write = snapshotForWrite();
    if (write.snapshot.isEmpty() && !allowEmpty)
        return std::nullopt;
    write.done = m_recordsFile.writeAsync([snapshot = write.snapshot] { return encodeRecordFile(snapshot); });
    return write;
}

std::optional<FolderAnalysisStorageManager::SubmittedWrite>
FolderAnalysisStorageManager::writeRecordsNow(bool allowEmpty, bool *written)
{
    QMutexLocker submit(&m_recordsSubmitLock);
    SubmittedWrite write = snapshotForWrite();
    *written = false;
    if (write.snapshot.isEmpty() && !allowEmpty)
        return std::nullopt;
    *written = m_recordsFile.writeNow([&snapshot = write.snapshot] { return encodeRecordFile(snapshot); });
    return write;
}

void FolderAnalysisStorageManager::flushPendingJSONSave()
{
    if (m_factoryResetInProgress.load())
        return;
    std::optional<PendingSave> pending;
    bool noTombstones;
    {
        QMutexLocker lock(&m_lock);
        pending = std::exchange(m_pendingSave, std::nullopt);
        noTombstones = m_tombstoneRecords.isEmpty();
    }
    if (pending)
        pending->token.cancel();
    else if (noTombstones)
        return;
    ensureLoadedBlocking();
    bool written = false;
    const auto write = writeRecordsNow(false, &written);
    if (write && written)
        pruneTombstones(write->tombstoneGeneration, write->snapshot, true);
}

void FolderAnalysisStorageManager::prepareForFactoryReset()
{
    std::optional<PendingSave> pending;
    {
        QMutexLocker lock(&m_lock);
        m_factoryResetInProgress.store(true);
        pending = std::exchange(m_pendingSave, std::nullopt);
        m_memoryStorage.reset();
        m_pathToStableKeyIndex.clear();
        m_lruCache->removeAll();
        m_tombstoneRecords.clear();
        m_tombstoneGeneration = 0;
    }
    if (pending)
        pending->token.cancel();
}

// ---- inspection ------------------------------------------------------------------

bool FolderAnalysisStorageManager::isLoaded() const
{
    QMutexLocker lock(&m_lock);
    return isLoadedLocked();
}

std::optional<qsizetype> FolderAnalysisStorageManager::memoryStorageCount() const
{
    QMutexLocker lock(&m_lock);
    return m_memoryStorage ? std::optional<qsizetype>(m_memoryStorage->size()) : std::nullopt;
}

bool FolderAnalysisStorageManager::memoryContains(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_memoryStorage && m_memoryStorage->contains(key);
}

bool FolderAnalysisStorageManager::cacheContains(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_lruCache->contains(key);
}

QHash<QString, QString> FolderAnalysisStorageManager::pathToStableKeyIndex() const
{
    QMutexLocker lock(&m_lock);
    return m_pathToStableKeyIndex;
}

QList<FolderAnalysisStorageManager::TombstoneRecord> FolderAnalysisStorageManager::tombstoneRecords() const
{
    QMutexLocker lock(&m_lock);
    return m_tombstoneRecords;
}

qint64 FolderAnalysisStorageManager::tombstoneGeneration() const
{
    QMutexLocker lock(&m_lock);
    return m_tombstoneGeneration;
}

bool FolderAnalysisStorageManager::hasPendingSave() const
{
    QMutexLocker lock(&m_lock);
    return m_pendingSave.has_value();
}

void FolderAnalysisStorageManager::waitForBackgroundWork()
{
    m_loadPool.waitForDone();
    m_recordsFile.waitForIdle();
    m_tombstoneFile.waitForIdle();
}

} // namespace rc
