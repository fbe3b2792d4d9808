#include "storage/FolderAnalysisStorageManager.h"

#include "core/Debouncer.h"
#include "core/PathContainment.h"
#include "core/VolumePaths.h"
#include "storage/FolderAnalysisLookups.h"
#include "storage/FolderAnalysisMatchUpdates.h"
#include "storage/FolderAnalysisRecords.h"
#include "storage/FolderAnalysisRecordsFile.h"
#include "storage/FolderAnalysisRemoval.h"
#include "storage/FolderAnalysisTombstones.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"
#include "storage/TerminationFlush.h"
#include "storage/VolumeKeyedRecords.h"

#include <QPointer>
#include <QThread>

#include <qcoro/qcorofuture.h>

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
    : m_profiler(profiler),
      m_records(std::make_unique<FolderAnalysisRecords>(clock, options)),
      m_saveDebouncer(std::make_unique<Debouncer>(kSaveDelay, [this] { startPendingSave(); }, clock)),
      m_file(std::make_unique<FolderAnalysisRecordsFile>(*m_records, profiler, *this)),
      m_tombstones(std::make_unique<FolderAnalysisTombstones>(*m_records)),
      m_lookups(std::make_unique<FolderAnalysisLookups>(*m_records, *m_file, profiler, *this)),
      m_updates(std::make_unique<FolderAnalysisMatchUpdates>(*m_records, *m_lookups, [this] { scheduleJSONSave(); })),
      m_removal(std::make_unique<FolderAnalysisRemoval>(*m_records, *m_file, *m_tombstones))
{
    TerminationFlush::shared().add(this, [this] {
        if (m_records->factoryResetInProgress.load())
            return;
        // The second call finds no pending save and returns at once unless
        // tombstones are still recorded (the first write failed): one more try.
        flushPendingJSONSave();
        flushPendingJSONSave();
    });
    m_tombstones->load();
}

FolderAnalysisStorageManager::~FolderAnalysisStorageManager()
{
    std::optional<FolderAnalysisRecords::PendingSave> pending;
    {
        QMutexLocker lock(&m_records->mutex);
        pending = std::exchange(m_records->pendingSave, std::nullopt);
    }
    if (pending)
        pending->token.cancel();
    m_file->waitForBackgroundWork();
    m_tombstones->waitForIdle();
}

void FolderAnalysisStorageManager::saveAnalysis(const QString &folderURL, const QDateTime &modificationDate,
                                                const FolderAnalysisResult &result)
{
    if (m_records->factoryResetInProgress.load())
        return;
    const QString key = volumeKeyOrPath(folderURL);
    if (result.totalFiles == 0 && result.libraryMatches.isEmpty()) {
        // An empty result must not wipe an analysis that found files (a scan
        // that saw nothing yet, an unmounted volume).
        QMutexLocker lock(&m_records->mutex);
        if (m_records->memoryStorage) {
            const auto it = m_records->memoryStorage->constFind(key);
            if (it != m_records->memoryStorage->cend() && it->analysisResult.totalFiles >= 1)
                return;
        }
    }
    // Built before the lock: the volume services may ask the file system.
    StoredFolderAnalysis record;
    record.describeFolder(folderURL, modificationDate);
    record.analysisResult = result;
    record.librarySnapshotID = currentLibrarySnapshotID();
    {
        QMutexLocker lock(&m_records->mutex);
        if (!m_records->memoryStorage)
            m_records->memoryStorage.emplace();
        record.storedAt = m_records->storedAtNowLocked();
        m_records->storeRecordLocked(key, record);
        if (m_records->memoryStorage->size() > m_records->options.maxMemoryStorageSize)
            m_records->trimMemoryStorageLocked();
        m_records->cache.setValue(key, record, FolderAnalysisRecords::kRecordCost);
    }
    scheduleJSONSave();
}

void FolderAnalysisStorageManager::saveAnalyses(const QList<SaveEntry> &entries)
{
    if (m_records->factoryResetInProgress.load())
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
    if (m_records->factoryResetInProgress.load() || entries.isEmpty())
        return;
    // One volume look-up for the whole batch, from its first folder.
    const QString &first = entries.first().folderURL;
    const std::optional<QString> volumeName = cachedVolumeName(first);
    const std::optional<QString> volumeRoot = volumeRootURL(first);
    QDateTime time;
    {
        QMutexLocker lock(&m_records->mutex);
        time = m_records->storedAtNowLocked();
    }
    QList<BatchRecord> built;
    built.reserve(entries.size());
    for (const BatchEntry &entry : entries)
        built.append(makeBatchRecord(entry, volumeRoot, volumeName, time));

    QList<LRUCache<QString, StoredFolderAnalysis>::Item> items;
    items.reserve(built.size());
    {
        QMutexLocker lock(&m_records->mutex);
        if (!m_records->memoryStorage)
            m_records->memoryStorage.emplace();
        m_records->memoryStorage->reserve(m_records->memoryStorage->size() + built.size());
        for (const BatchRecord &record : std::as_const(built)) {
            m_records->storeRecordLocked(record.storageKey, record.data);
            items.append({record.storageKey, record.data, FolderAnalysisRecords::kRecordCost});
        }
        m_records->cache.setValues(std::move(items));
        if (m_records->memoryStorage->size() > m_records->options.maxMemoryStorageSize)
            m_records->trimMemoryStorageLocked();
    }
    scheduleJSONSave();
}

void FolderAnalysisStorageManager::scheduleJSONSave()
{
    std::optional<FolderAnalysisRecords::PendingSave> previous;
    {
        QMutexLocker lock(&m_records->mutex);
        const qint64 generation = ++m_records->jsonSaveGeneration;
        previous =
            std::exchange(m_records->pendingSave, FolderAnalysisRecords::PendingSave{generation, CancellationToken()});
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
    std::optional<FolderAnalysisRecords::PendingSave> pending;
    {
        QMutexLocker lock(&m_records->mutex);
        pending = m_records->pendingSave;
    }
    // Nothing when a flush or a factory reset took the change meanwhile.
    if (!pending || pending->token.isCancelled())
        return;
    runSaveTask(pending->generation, pending->token); // detached: it holds the store weakly
}

QCoro::Task<> FolderAnalysisStorageManager::runSaveTask(qint64 generation, CancellationToken token)
{
    QPointer<FolderAnalysisStorageManager> self(this);
    if (!m_records->isLoaded()) {
        // Never replace the file before its records have been merged.
        co_await m_file->loadAsync();
        if (!self || token.isCancelled())
            co_return;
    }
    if (auto submitted = m_file->submitRecordsWrite(false)) {
        const bool written = co_await submitted->done;
        if (!self)
            co_return;
        if (written)
            m_tombstones->prune(submitted->tombstoneGeneration, submitted->snapshot, false);
    }
    QMutexLocker lock(&m_records->mutex);
    if (m_records->jsonSaveGeneration == generation)
        m_records->pendingSave.reset();
}

void FolderAnalysisStorageManager::flushPendingJSONSave()
{
    if (m_records->factoryResetInProgress.load())
        return;
    std::optional<FolderAnalysisRecords::PendingSave> pending;
    bool noTombstones;
    {
        QMutexLocker lock(&m_records->mutex);
        pending = std::exchange(m_records->pendingSave, std::nullopt);
        noTombstones = m_records->tombstoneRecords.isEmpty();
    }
    if (pending)
        pending->token.cancel();
    else if (noTombstones)
        return;
    m_file->ensureLoadedBlocking();
    bool written = false;
    const auto write = m_file->writeRecordsNow(false, &written);
    if (write && written)
        m_tombstones->prune(write->tombstoneGeneration, write->snapshot, true);
}

void FolderAnalysisStorageManager::prepareForFactoryReset()
{
    std::optional<FolderAnalysisRecords::PendingSave> pending;
    {
        QMutexLocker lock(&m_records->mutex);
        m_records->factoryResetInProgress.store(true);
        pending = std::exchange(m_records->pendingSave, std::nullopt);
        m_records->memoryStorage.reset();
        m_records->pathToStableKeyIndex.clear();
        m_records->cache.removeAll();
        m_records->tombstoneRecords.clear();
        m_records->tombstoneGeneration = 0;
    }
    if (pending)
        pending->token.cancel();
}

StoredFolderAnalyses FolderAnalysisStorageManager::makeSaveSnapshot() const
{
    return m_records->makeSaveSnapshot();
}

// ---- loading ---------------------------------------------------------------------

QCoro::Task<StoredFolderAnalyses> FolderAnalysisStorageManager::loadAsync()
{
    return m_file->loadAsync();
}

QCoro::Task<> FolderAnalysisStorageManager::preloadStorageAsync()
{
    return m_file->preloadStorageAsync();
}

// ---- lookups ---------------------------------------------------------------------

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::storedRecord(const QString &key)
{
    return m_lookups->storedRecord(key);
}

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::getFromMemory(const QString &folderURL, bool noDiskIO)
{
    return m_lookups->getFromMemory(folderURL, noDiskIO);
}

QCoro::Task<std::optional<StoredFolderAnalysis>> FolderAnalysisStorageManager::getStoredAsync(QString folderURL)
{
    QPointer<FolderAnalysisStorageManager> self(this);
    QCoro::Task<std::optional<StoredFolderAnalysis>> finding = m_lookups->findStoredAsync(folderURL);
    const std::optional<StoredFolderAnalysis> found = co_await std::move(finding);
    if (!self || !found)
        co_return found;
    if (auto refreshed = m_updates->refreshForCurrentSnapshot(*found, folderURL))
        co_return refreshed;
    co_return found;
}

QSet<QString> FolderAnalysisStorageManager::allMatchedFilePaths() const
{
    return m_lookups->allMatchedFilePaths();
}

QSet<QString> FolderAnalysisStorageManager::folderUsageStatuses() const
{
    return m_lookups->folderUsageStatuses();
}

// ---- match updates ---------------------------------------------------------------

std::optional<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::storeUpdatedRecord(const QString &folderURL, const FolderAnalysisResult &updated)
{
    return m_updates->storeUpdatedRecord(folderURL, updated);
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::applyAppendedMatches(const QList<AppendedMatch> &matches)
{
    return m_updates->applyAppendedMatches(matches);
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::applyRemovedMatches(const QList<RemovedMatch> &removals)
{
    return m_updates->applyRemovedMatches(removals);
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::addReusableFiles(const QString &folderURL, qint64 count, const QStringList &paths)
{
    return m_updates->addReusableFiles(folderURL, count, paths);
}

// ---- removal ---------------------------------------------------------------------

void FolderAnalysisStorageManager::removeAnalysis(const QString &folderURL)
{
    m_removal->removeAnalysis(folderURL);
}

void FolderAnalysisStorageManager::removeAnalysesUnderPath(const QString &folderPath, const KeptPath &keep)
{
    m_removal->removeAnalysesUnderPath(folderPath, keep);
}

QCoro::Task<> FolderAnalysisStorageManager::removeAnalysesAsync(QString folderPath, KeptPath keep)
{
    return m_removal->removeAnalysesAsync(folderPath, keep);
}

QCoro::Task<> FolderAnalysisStorageManager::removeRecordsAsync(QStringList folderURLs)
{
    return m_removal->removeRecordsAsync(folderURLs);
}

void FolderAnalysisStorageManager::deleteStorageFiles()
{
    m_removal->deleteStorageFiles();
}

// ---- tombstones ------------------------------------------------------------------

QCoro::Task<> FolderAnalysisStorageManager::recordTombstones(QList<RemovedMatch> removed)
{
    return m_tombstones->recordTombstones(removed);
}

// ---- inspection ------------------------------------------------------------------

bool FolderAnalysisStorageManager::isLoaded() const
{
    return m_records->isLoaded();
}

std::optional<qsizetype> FolderAnalysisStorageManager::memoryStorageCount() const
{
    return m_records->memoryStorageCount();
}

bool FolderAnalysisStorageManager::memoryContains(const QString &key) const
{
    QMutexLocker lock(&m_records->mutex);
    return m_records->memoryStorage && m_records->memoryStorage->contains(key);
}

bool FolderAnalysisStorageManager::cacheContains(const QString &key) const
{
    QMutexLocker lock(&m_records->mutex);
    return m_records->cache.contains(key);
}

QHash<QString, QString> FolderAnalysisStorageManager::pathToStableKeyIndex() const
{
    QMutexLocker lock(&m_records->mutex);
    return m_records->pathToStableKeyIndex;
}

QList<FolderAnalysisStorageManager::TombstoneRecord> FolderAnalysisStorageManager::tombstoneRecords() const
{
    QMutexLocker lock(&m_records->mutex);
    return m_records->tombstoneRecords;
}

qint64 FolderAnalysisStorageManager::tombstoneGeneration() const
{
    QMutexLocker lock(&m_records->mutex);
    return m_records->tombstoneGeneration;
}

bool FolderAnalysisStorageManager::hasPendingSave() const
{
    QMutexLocker lock(&m_records->mutex);
    return m_records->pendingSave.has_value();
}

bool FolderAnalysisStorageManager::factoryResetInProgress() const
{
    return m_records->factoryResetInProgress.load();
}

void FolderAnalysisStorageManager::waitForBackgroundWork()
{
    m_file->waitForBackgroundWork();
    m_tombstones->waitForIdle();
}

} // namespace rc
