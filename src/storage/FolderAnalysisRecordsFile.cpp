#include "storage/FolderAnalysisRecordsFile.h"

#include "core/Log.h"
#include "core/VolumePaths.h"
#include "storage/FolderAnalysisRecords.h"
#include "storage/P2RestartProfiler.h"
#include "storage/RecordFile.h"
#include "storage/StorageFacade.h"
#include "storage/VolumeKeyedRecords.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace rc {

FolderAnalysisRecordsFile::FolderAnalysisRecordsFile(FolderAnalysisRecords &records, P2RestartProfiler &profiler,
                                                     QObject &owner)
    : m_records(records), m_profiler(profiler), m_owner(owner),
      m_file(storageFileURL(QLatin1StringView(kFolderAnalysisStorageFileName)),
             QStringLiteral("FolderAnalysisStorage"), QStringLiteral("JSON 저장소 저장 실패: "))
{
}

QFuture<void> FolderAnalysisRecordsFile::startLoadLocked()
{
    if (m_records.inFlightLoad)
        return *m_records.inFlightLoad;
    const quint64 epoch = m_records.loadEpoch;
    QFuture<void> load = QtConcurrent::run(&m_loadPool, [this, epoch] { runLoad(epoch); });
    m_records.inFlightLoad = load;
    return load;
}

void FolderAnalysisRecordsFile::runLoad(quint64 epoch)
{
    m_profiler.begin(QStringLiteral("load.folderAnalysis.disk"));
    const LoadOutcome outcome = readAndMigrate();
    m_profiler.end(QStringLiteral("load.folderAnalysis.disk"),
                   {{QStringLiteral("entries"), QString::number(outcome.records.size())}});
    bool writeNow = false;
    {
        QMutexLocker lock(&m_records.mutex);
        if (epoch != m_records.loadEpoch)
            return; // the store was emptied meanwhile: what was read is gone too
        m_records.inFlightLoad.reset();
        if (outcome.unreadable)
            m_file.original().fileWasUnreadable();
        else
            m_file.original().recordsWereSkipped(outcome.skipped);
        m_records.mergeLoadedLocked(outcome.records);
        m_records.loadKeysChanged = outcome.keysChanged;
        writeNow = std::exchange(m_records.writeAfterLoad, false);
    }
    // Removals that came before the load reach the file now that it can be
    // written whole.
    if (writeNow && !m_records.factoryResetInProgress.load())
        submitRecordsWrite(true);
}

FolderAnalysisRecordsFile::LoadOutcome FolderAnalysisRecordsFile::readAndMigrate() const
{
    LoadOutcome outcome;
    const auto read = readRecordFile<StoredFolderAnalysis>(
        m_file.path(), [](const QString &key, const json::DecodeError &error) {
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

StoredFolderAnalyses FolderAnalysisRecordsFile::migrateToVolumeKeys(const StoredFolderAnalyses &records)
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

void FolderAnalysisRecordsFile::ensureLoadedBlocking()
{
    QFuture<void> load;
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.isLoadedLocked())
            return;
        load = startLoadLocked();
    }
    load.waitForFinished();
}

QCoro::Task<StoredFolderAnalyses> FolderAnalysisRecordsFile::loadAsync()
{
    QFuture<void> load;
    {
        QMutexLocker lock(&m_records.mutex);
        // as_const: QCoro 0.8 moves from a non-const lvalue given to
        // co_return, which would empty the store's own dictionary.
        if (m_records.isLoadedLocked())
            co_return std::as_const(*m_records.memoryStorage);
        load = startLoadLocked();
    }
    QPointer<QObject> self(&m_owner);
    co_await load;
    if (!self)
        co_return StoredFolderAnalyses();
    QMutexLocker lock(&m_records.mutex);
    co_return m_records.memoryStorage ? *m_records.memoryStorage : StoredFolderAnalyses();
}

QCoro::Task<> FolderAnalysisRecordsFile::preloadStorageAsync()
{
    {
        bool loaded;
        qsizetype count = 0;
        {
            QMutexLocker lock(&m_records.mutex);
            loaded = m_records.isLoadedLocked();
            if (loaded)
                count = m_records.memoryStorage->size();
        }
        if (loaded) {
            m_profiler.mark(QStringLiteral("preload.skip"), {{QStringLiteral("count"), QString::number(count)}});
            logLine(QStringLiteral("📦 [preloadStorageAsync] 이미 로드됨 - 스킵"));
            co_return;
        }
    }
    m_profiler.begin(QStringLiteral("preload.folderAnalysis"));
    logLine(QStringLiteral("📦 [preloadStorageAsync] 백그라운드 로드 시작"));
    const qint64 started = m_records.clock.monotonicMs();
    QPointer<QObject> self(&m_owner);
    co_await loadAsync();
    if (!self)
        co_return;
    const double elapsed = double(m_records.clock.monotonicMs() - started) / 1000.0;
    qsizetype entries = 0;
    qsizetype indexCount = 0;
    {
        QMutexLocker lock(&m_records.mutex);
        entries = m_records.memoryStorage ? m_records.memoryStorage->size() : 0;
        indexCount = m_records.pathToStableKeyIndex.size();
    }
    m_profiler.end(QStringLiteral("preload.folderAnalysis"),
                   {{QStringLiteral("entries"), QString::number(entries)},
                    {QStringLiteral("pathIndexCount"), QString::number(indexCount)}});
    logLine(QStringLiteral("📦 [preloadStorageAsync] 로드 완료: ") + QString::asprintf("%.3f", elapsed) +
            QStringLiteral("초"));
}

FolderAnalysisRecordsFile::SubmittedWrite FolderAnalysisRecordsFile::snapshotForWrite() const
{
    SubmittedWrite write;
    {
        // Read before the snapshot: every tombstone up to it is reflected.
        QMutexLocker lock(&m_records.mutex);
        write.tombstoneGeneration = m_records.tombstoneGeneration;
    }
    write.snapshot = m_records.makeSaveSnapshot();
    return write;
}

std::optional<FolderAnalysisRecordsFile::SubmittedWrite> FolderAnalysisRecordsFile::submitRecordsWrite(bool allowEmpty)
{
    QMutexLocker submit(&m_submitLock);
    SubmittedWrite write = snapshotForWrite();
    if (write.snapshot.isEmpty() && !allowEmpty)
        return std::nullopt;
    write.done = m_file.writeAsync([snapshot = write.snapshot] { return encodeRecordFile(snapshot); });
    return write;
}

std::optional<FolderAnalysisRecordsFile::SubmittedWrite>
FolderAnalysisRecordsFile::writeRecordsNow(bool allowEmpty, bool *written)
{
    QMutexLocker submit(&m_submitLock);
    SubmittedWrite write = snapshotForWrite();
    *written = false;
    if (write.snapshot.isEmpty() && !allowEmpty)
        return std::nullopt;
    *written = m_file.writeNow([&snapshot = write.snapshot] { return encodeRecordFile(snapshot); });
    return write;
}

void FolderAnalysisRecordsFile::deleteFile()
{
    QMutexLocker submit(&m_submitLock);
    m_file.waitForIdle();
    m_file.original().forget();
    QFile::remove(m_file.path());
}

void FolderAnalysisRecordsFile::waitForBackgroundWork()
{
    m_loadPool.waitForDone();
    m_file.waitForIdle();
}

} // namespace rc
