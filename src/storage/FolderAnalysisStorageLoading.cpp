#include "storage/FolderAnalysisStorageManager.h"

#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/VolumePaths.h"
#include "storage/P2RestartProfiler.h"
#include "storage/RecordFile.h"
#include "storage/VolumeKeyedRecords.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace rc {

// The one load of the file: whoever needs the records first starts it, and
// everyone else (the preload, a lookup that missed, a save or removal that
// must not write before it) waits for the same one. Caller holds m_lock.
QFuture<void> FolderAnalysisStorageManager::startLoadLocked()
{
    if (m_inFlightLoad)
        return *m_inFlightLoad;
    const quint64 epoch = m_loadEpoch;
    QFuture<void> load = QtConcurrent::run(&m_loadPool, [this, epoch] { runLoad(epoch); });
    m_inFlightLoad = load;
    return load;
}

void FolderAnalysisStorageManager::runLoad(quint64 epoch)
{
    m_profiler.begin(QStringLiteral("load.folderAnalysis.disk"));
    const LoadOutcome outcome = readAndMigrate();
    m_profiler.end(QStringLiteral("load.folderAnalysis.disk"),
                   {{QStringLiteral("entries"), QString::number(outcome.records.size())}});
    bool writeNow = false;
    {
        QMutexLocker lock(&m_lock);
        if (epoch != m_loadEpoch)
            return; // the store was emptied meanwhile: what was read is gone too
        m_inFlightLoad.reset();
        if (outcome.unreadable)
            m_recordsFile.original().fileWasUnreadable();
        else
            m_recordsFile.original().recordsWereSkipped(outcome.skipped);
        mergeLoadedLocked(outcome.records);
        m_loadKeysChanged = outcome.keysChanged;
        writeNow = std::exchange(m_writeAfterLoad, false);
    }
    // Removals that came before the load reach the file now that it can be
    // written whole.
    if (writeNow && !m_factoryResetInProgress.load())
        submitRecordsWrite(true);
}

FolderAnalysisStorageManager::LoadOutcome FolderAnalysisStorageManager::readAndMigrate() const
{
    LoadOutcome outcome;
    const auto read = readRecordFile<StoredFolderAnalysis>(
        m_recordsFile.path(), [](const QString &key, const json::DecodeError &error) {
            logLine(QStringLiteral("⚠️ [FolderAnalysisStorage] 읽을 수 없는 기록 건너뜀: %1 (%2)")
                        .arg(key, error.toString()));
        });
    if (read.status == RecordFileRead<StoredFolderAnalysis>::Status::unreadable) {
        logLine(QStringLiteral("폴더 분석 저장소 로드 실패: ") + read.error);
        outcome.unreadable = true;
        return outcome;
    }
    outcome.skipped = read.skipped;
    outcome.records = migrateToVolumeKeys(read.records);
    outcome.keysChanged = keysChanged(read.records, outcome.records);
    return outcome;
}

StoredFolderAnalyses FolderAnalysisStorageManager::migrateToVolumeKeys(const StoredFolderAnalyses &records)
{
    StoredFolderAnalyses out;
    out.reserve(records.size());
    qsizetype migrated = 0;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const StoredFolderAnalysis &record = it.value();
        // Version 3 had volume keys already; it keeps its key (and is never
        // valid again).
        if (record.version >= 3) {
            out.insert(it.key(), record);
            continue;
        }
        const std::optional<QString> name = cachedVolumeName(record.folderPath);
        const std::optional<QString> root = volumeRootURL(record.folderPath);
        if (!name || !root) {
            out.insert(it.key(), record); // tried again at a later load
            continue;
        }
        const QString relative = volumeRelativePath(record.folderPath, *root);
        StoredFolderAnalysis upgraded;
        upgraded.version = StoredFolderAnalysis::kCurrentVersion;
        upgraded.volumeName = *name;
        upgraded.relativePath = relative;
        upgraded.folderPath = record.folderPath;
        upgraded.folderModificationDate = record.folderModificationDate;
        upgraded.storedAt = record.storedAt;
        upgraded.analysisResult = record.analysisResult;
        out.insert(*name + u':' + relative, std::move(upgraded));
        ++migrated;
    }
    if (migrated > 0)
        logLine(QStringLiteral("🔄 폴더 분석 저장소 마이그레이션 완료: %1개 항목").arg(migrated));
    return out;
}

void FolderAnalysisStorageManager::mergeLoadedLocked(const StoredFolderAnalyses &loaded)
{
    m_hasLoadedFromDisk = true;
    if (!m_memoryStorage)
        m_memoryStorage.emplace();
    qsizetype dropped = 0;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        // What the store already holds is newer than the file, in memory or
        // in the cache (saved before the load, then trimmed).
        if (m_memoryStorage->contains(it.key()) || m_lruCache->contains(it.key()))
            continue;
        const QString &folderPath = it->folderPath;
        const bool removed =
            m_removedKeysBeforeLoad.contains(it.key()) ||
            std::any_of(m_removedFoldersBeforeLoad.cbegin(), m_removedFoldersBeforeLoad.cend(), [&](const QString &folder) {
                return isSameOrInside(folderPath, folder);
            });
        if (removed) {
            ++dropped;
            continue;
        }
        m_memoryStorage->insert(it.key(), it.value());
    }
    m_removedKeysBeforeLoad.clear();
    m_removedFoldersBeforeLoad.clear();
    if (dropped > 0)
        m_writeAfterLoad = true;
    rebuildPathIndexLocked();
    applyTombstonesLocked();
}

void FolderAnalysisStorageManager::ensureLoadedBlocking()
{
    QFuture<void> load;
    {
        QMutexLocker lock(&m_lock);
        if (isLoadedLocked())
            return;
        load = startLoadLocked();
    }
    load.waitForFinished();
}

QCoro::Task<StoredFolderAnalyses> FolderAnalysisStorageManager::loadAsync()
{
    QFuture<void> load;
    {
        QMutexLocker lock(&m_lock);
        // as_const: QCoro 0.8 moves from a non-const lvalue given to
        // co_return, which would empty the store's own dictionary.
        if (isLoadedLocked())
            co_return std::as_const(*m_memoryStorage);
        load = startLoadLocked();
    }
    QPointer<FolderAnalysisStorageManager> self(this);
    co_await load;
    if (!self)
        co_return StoredFolderAnalyses();
    QMutexLocker lock(&m_lock);
    co_return m_memoryStorage ? *m_memoryStorage : StoredFolderAnalyses();
}

QCoro::Task<> FolderAnalysisStorageManager::preloadStorageAsync()
{
    {
        bool loaded;
        qsizetype count = 0;
        {
            QMutexLocker lock(&m_lock);
            loaded = isLoadedLocked();
            if (loaded)
                count = m_memoryStorage->size();
        }
        if (loaded) {
            m_profiler.mark(QStringLiteral("preload.skip"), {{QStringLiteral("count"), QString::number(count)}});
            logLine(QStringLiteral("📦 [preloadStorageAsync] 이미 로드됨 - 스킵"));
            co_return;
        }
    }
    m_profiler.begin(QStringLiteral("preload.folderAnalysis"));
    logLine(QStringLiteral("📦 [preloadStorageAsync] 백그라운드 로드 시작"));
    const qint64 started = m_clock.monotonicMs();
    QPointer<FolderAnalysisStorageManager> self(this);
    co_await loadAsync();
    if (!self)
        co_return;
    const double elapsed = double(m_clock.monotonicMs() - started) / 1000.0;
    qsizetype entries = 0;
    qsizetype indexCount = 0;
    {
        QMutexLocker lock(&m_lock);
        entries = m_memoryStorage ? m_memoryStorage->size() : 0;
        indexCount = m_pathToStableKeyIndex.size();
    }
    m_profiler.end(QStringLiteral("preload.folderAnalysis"),
                   {{QStringLiteral("entries"), QString::number(entries)},
                    {QStringLiteral("pathIndexCount"), QString::number(indexCount)}});
    logLine(QStringLiteral("📦 [preloadStorageAsync] 로드 완료: ") + QString::asprintf("%.3f", elapsed) +
            QStringLiteral("초"));
}

void FolderAnalysisStorageManager::promoteToMemoryLocked(const QString &key, const StoredFolderAnalysis &record)
{
    if (!m_memoryStorage)
        m_memoryStorage.emplace();
    m_memoryStorage->insert(key, record);
}

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::storedRecord(const QString &key)
{
    if (auto found = memoryOrCachedRecord(key))
        return found;
    QFuture<void> load;
    {
        QMutexLocker lock(&m_lock);
        if (m_hasLoadedFromDisk)
            return std::nullopt;
        load = startLoadLocked();
    }
    // A load under way (the preload) is joined, not repeated.
    load.waitForFinished();
    std::optional<StoredFolderAnalysis> found;
    bool rewrite = false;
    {
        QMutexLocker lock(&m_lock);
        rewrite = std::exchange(m_loadKeysChanged, false);
        found = findInMemoryLocked(key);
    }
    // Re-keyed records reach the file at once on this road.
    if (rewrite && !m_factoryResetInProgress.load())
        submitRecordsWrite(false);
    return found;
}

} // namespace rc
