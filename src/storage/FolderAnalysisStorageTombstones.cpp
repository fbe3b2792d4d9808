#include "storage/FolderAnalysisStorageManager.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "core/StoreFile.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

std::expected<QByteArray, QString> encodeTombstones(const QList<FolderAnalysisTombstone> &records)
{
    auto bytes = json::sharedJSONEncoder().encode(records);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return std::move(*bytes);
}

} // namespace

QString FolderAnalysisStorageManager::tombstoneKeyLocked(const QString &folderPath) const
{
    return m_pathToStableKeyIndex.value(folderPath, folderPath);
}

QCoro::Task<> FolderAnalysisStorageManager::recordTombstones(QList<RemovedMatch> removed)
{
    if (m_factoryResetInProgress.load() || removed.isEmpty())
        co_return;
    // On the next whole second (see storedAtNowLocked): every record built
    // before now is older than the tombstone, in memory and on disk alike.
    const QDateTime now = m_clock.now();
    const QDateTime recordedAt = json::truncatedToSecond(now).addSecs(1);

    QStringList folderOrder;
    QHash<QString, QStringList> pathsByFolder;
    for (const RemovedMatch &match : std::as_const(removed)) {
        auto it = pathsByFolder.find(match.folderURL);
        if (it == pathsByFolder.end()) {
            folderOrder.append(match.folderURL);
            it = pathsByFolder.insert(match.folderURL, {});
        }
        it->append(match.filePath);
    }
    {
        QMutexLocker lock(&m_lock);
        const qint64 generation = ++m_tombstoneGeneration;
        for (const QString &folder : std::as_const(folderOrder))
            m_tombstoneRecords.append(TombstoneRecord{generation, recordedAt, folder, pathsByFolder.value(folder)});
        if (!m_tombstoneTimeFloor.isValid() || m_tombstoneTimeFloor < recordedAt)
            m_tombstoneTimeFloor = recordedAt;
    }
    QPointer<FolderAnalysisStorageManager> self(this);
    QFuture<bool> written = submitTombstoneWrite();
    co_await written;
}

QFuture<bool> FolderAnalysisStorageManager::submitTombstoneWrite()
{
    // The copy is taken and handed over under one lock, so the file ends with
    // the newest list whatever order the callers come in.
    QMutexLocker submit(&m_tombstoneSubmitLock);
    QList<TombstoneRecord> records;
    {
        QMutexLocker lock(&m_lock);
        records = m_tombstoneRecords;
    }
    if (records.isEmpty())
        return m_tombstoneFile.removeAsync();
    return m_tombstoneFile.writeAsync([records] { return encodeTombstones(records); });
}

void FolderAnalysisStorageManager::writeTombstonesNow()
{
    QMutexLocker submit(&m_tombstoneSubmitLock);
    QList<TombstoneRecord> records;
    {
        QMutexLocker lock(&m_lock);
        records = m_tombstoneRecords;
    }
    if (records.isEmpty())
        m_tombstoneFile.removeNow();
    else
        m_tombstoneFile.writeNow([&records] { return encodeTombstones(records); });
}

void FolderAnalysisStorageManager::pruneTombstones(qint64 generationLimit, const StoredFolderAnalyses &saved,
                                                   bool synchronous)
{
    {
        QMutexLocker lock(&m_lock);
        const qsizetype before = m_tombstoneRecords.size();
        m_tombstoneRecords.removeIf([&](const TombstoneRecord &tombstone) {
            if (tombstone.generation > generationLimit)
                return false; // recorded after the snapshot was taken
            const auto it = saved.constFind(tombstoneKeyLocked(tombstone.folderPath));
            return it == saved.cend() || it->storedAt >= tombstone.recordedAt;
        });
        if (m_tombstoneRecords.size() == before)
            return;
    }
    if (synchronous)
        writeTombstonesNow();
    else
        submitTombstoneWrite();
}

void FolderAnalysisStorageManager::applyTombstonesLocked()
{
    if (m_tombstoneRecords.isEmpty() || !m_memoryStorage)
        return;
    for (const TombstoneRecord &tombstone : std::as_const(m_tombstoneRecords)) {
        const QString key = tombstoneKeyLocked(tombstone.folderPath);
        const auto it = m_memoryStorage->find(key);
        if (it == m_memoryStorage->end() || !(it->storedAt < tombstone.recordedAt))
            continue;
        StoredFolderAnalysis copy = *it;
        copy.storedAt = storedAtNowLocked();
        copy.analysisResult = it->analysisResult.removingPaths(QSet<QString>(tombstone.paths.cbegin(), tombstone.paths.cend()));
        *it = copy;
        m_lruCache->setValue(key, copy, kRecordCost);
    }
}

void FolderAnalysisStorageManager::loadTombstones()
{
    const QString path = m_tombstoneFile.path();
    auto fail = [this](const QString &why) {
        logLine(QStringLiteral("🪦 [Tombstone] 로드 실패 (무시): ") + why);
        m_tombstoneFile.original().fileWasUnreadable();
    };
    const auto content = readStoreFile(path);
    if (!content)
        return fail(content.error());
    if (!content->exists)
        return;
    const auto root = json::sharedJSONDecoder().parse(content->bytes);
    if (!root)
        return fail(root.error().toString());
    if (!root->isArray())
        return fail(json::typeMismatch(QString(), QStringLiteral("array")).toString());
    QList<json::DecodeError> skipped;
    const QList<TombstoneRecord> records = json::decodeEach<TombstoneRecord>(root->toArray(), QString(), &skipped);
    for (const json::DecodeError &error : std::as_const(skipped))
        logLine(QStringLiteral("🪦 [Tombstone] 읽을 수 없는 항목 건너뜀: ") + error.toString());
    m_tombstoneFile.original().recordsWereSkipped(skipped.size());
    if (records.isEmpty())
        return;
    QMutexLocker lock(&m_lock);
    m_tombstoneRecords = records;
    m_tombstoneGeneration = 0;
    for (const TombstoneRecord &record : records) {
        m_tombstoneGeneration = std::max(m_tombstoneGeneration, record.generation);
        if (!m_tombstoneTimeFloor.isValid() || m_tombstoneTimeFloor < record.recordedAt)
            m_tombstoneTimeFloor = record.recordedAt;
    }
}

} // namespace rc
