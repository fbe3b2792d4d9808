#include "storage/FolderAnalysisTombstones.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "core/StoreFile.h"
#include "storage/FolderAnalysisRecords.h"
#include "storage/StorageFacade.h"

#include <QFile>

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

FolderAnalysisTombstones::FolderAnalysisTombstones(FolderAnalysisRecords &records)
    : m_records(records),
      m_file(storageFileURL(QLatin1StringView(kFolderAnalysisTombstoneFileName)), QStringLiteral("Tombstone"),
             QStringLiteral("🪦 [Tombstone] 기록 실패: "))
{
}

QCoro::Task<> FolderAnalysisTombstones::recordTombstones(QList<FolderRemovedMatch> removed)
{
    if (m_records.factoryResetInProgress.load() || removed.isEmpty())
        co_return;
    // On the next whole second (see storedAtNowLocked): every record built
    // before now is older than the tombstone, in memory and on disk alike.
    const QDateTime now = m_records.clock.now();
    const QDateTime recordedAt = json::truncatedToSecond(now).addSecs(1);

    QStringList folderOrder;
    QHash<QString, QStringList> pathsByFolder;
    for (const FolderRemovedMatch &match : std::as_const(removed)) {
        auto it = pathsByFolder.find(match.folderURL);
        if (it == pathsByFolder.end()) {
            folderOrder.append(match.folderURL);
            it = pathsByFolder.insert(match.folderURL, {});
        }
        it->append(match.filePath);
    }
    {
        QMutexLocker lock(&m_records.mutex);
        const qint64 generation = ++m_records.tombstoneGeneration;
        for (const QString &folder : std::as_const(folderOrder))
            m_records.tombstoneRecords.append(
                FolderAnalysisTombstone{generation, recordedAt, folder, pathsByFolder.value(folder)});
        if (!m_records.tombstoneTimeFloor.isValid() || m_records.tombstoneTimeFloor < recordedAt)
            m_records.tombstoneTimeFloor = recordedAt;
    }
    QFuture<bool> written = submitWrite();
    co_await written;
}

QFuture<bool> FolderAnalysisTombstones::submitWrite()
{
    // The copy is taken and handed over under one lock, so the file ends with
    // the newest list whatever order the callers come in.
    QMutexLocker submit(&m_submitLock);
    QList<FolderAnalysisTombstone> records;
    {
        QMutexLocker lock(&m_records.mutex);
        records = m_records.tombstoneRecords;
    }
    if (records.isEmpty())
        return m_file.removeAsync();
    return m_file.writeAsync([records] { return encodeTombstones(records); });
}

void FolderAnalysisTombstones::writeNow()
{
    QMutexLocker submit(&m_submitLock);
    QList<FolderAnalysisTombstone> records;
    {
        QMutexLocker lock(&m_records.mutex);
        records = m_records.tombstoneRecords;
    }
    if (records.isEmpty())
        m_file.removeNow();
    else
        m_file.writeNow([&records] { return encodeTombstones(records); });
}

void FolderAnalysisTombstones::prune(qint64 generationLimit, const StoredFolderAnalyses &saved, bool synchronous)
{
    {
        QMutexLocker lock(&m_records.mutex);
        const qsizetype before = m_records.tombstoneRecords.size();
        m_records.tombstoneRecords.removeIf([&](const FolderAnalysisTombstone &tombstone) {
            if (tombstone.generation > generationLimit)
                return false; // recorded after the snapshot was taken
            const auto it = saved.constFind(m_records.tombstoneKeyLocked(tombstone.folderPath));
            return it == saved.cend() || it->storedAt >= tombstone.recordedAt;
        });
        if (m_records.tombstoneRecords.size() == before)
            return;
    }
    if (synchronous)
        writeNow();
    else
        submitWrite();
}

void FolderAnalysisTombstones::load()
{
    const QString path = m_file.path();
    auto fail = [this](const QString &why) {
        logLine(QStringLiteral("🪦 [Tombstone] 로드 실패 (무시): ") + why);
        m_file.original().fileWasUnreadable();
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
    const QList<FolderAnalysisTombstone> records = json::decodeEach<FolderAnalysisTombstone>(root->toArray(), QString(), &skipped);
    for (const json::DecodeError &error : std::as_const(skipped))
        logLine(QStringLiteral("🪦 [Tombstone] 읽을 수 없는 항목 건너뜀: ") + error.toString());
    m_file.original().recordsWereSkipped(skipped.size());
    if (records.isEmpty())
        return;
    QMutexLocker lock(&m_records.mutex);
    m_records.tombstoneRecords = records;
    m_records.tombstoneGeneration = 0;
    for (const FolderAnalysisTombstone &record : records) {
        m_records.tombstoneGeneration = std::max(m_records.tombstoneGeneration, record.generation);
        if (!m_records.tombstoneTimeFloor.isValid() || m_records.tombstoneTimeFloor < record.recordedAt)
            m_records.tombstoneTimeFloor = record.recordedAt;
    }
}

void FolderAnalysisTombstones::deleteFile()
{
    QMutexLocker submit(&m_submitLock);
    m_file.waitForIdle();
    m_file.original().forget();
    QFile::remove(m_file.path());
}

} // namespace rc
