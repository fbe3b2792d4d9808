#include "mediafolders/SubfolderAnalysisCache.h"

#include "core/Debouncer.h"
#include "core/Log.h"
#include "core/StoreFile.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/RecordEncoder.h"
#include "platform/FirstFrameGate.h"
#include "storage/StorageFacade.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
SubfolderAnalysisCache::SubfolderAnalysisCache(Clock &clock, std::function<bool()> factoryResetInProgress)
    : m_factoryResetInProgress(std::move(factoryResetInProgress)),
      m_file(storageFileURL(QString::fromLatin1(kFileName))),
      m_save(std::make_unique<Debouncer>(kSaveDelay, [this] { writePendingInBackground(); }, clock))
{
}

SubfolderAnalysisCache::~SubfolderAnalysisCache() = default;

void SubfolderAnalysisCache::cancelPendingSave()
{
    m_save->cancel();
}

bool SubfolderAnalysisCache::isValid(const CachedSubfolderAnalysisData &entry)
{
    return entry.version == 1 && !entry.summaries.isEmpty();
}

SubfolderAnalysisCache::Store SubfolderAnalysisCache::readFile(const QString &path)
{
    const QString failure = QStringLiteral("❌ [SubfolderCache] 로드 실패: ");
    auto content = readStoreFile(path);
    if (!content) {
        logLine(failure + content.error());
        return {};
    }
    if (!content->exists)
        return {};
    auto decoded = json::sharedJSONDecoder().decode<Store>(content->bytes);
    if (!decoded) {
        logLine(failure + decoded.error().toString());
        return {};
    }
    return std::move(*decoded);
}

QCoro::Task<> SubfolderAnalysisCache::loadInBackground()
{
    if (m_loaded)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    QFuture<void> firstFrame = platform::FirstFrameGate::opened();
    co_await firstFrame;
    if (alive.expired() || m_loaded)
        co_return;
    const QString filePath = path();
    QFuture<Store> reading = QtConcurrent::run([filePath] { return readFile(filePath); });
    Store read = co_await reading;
    if (alive.expired())
        co_return;
    // A synchronous load may have run meanwhile; its store holds what came since.
    if (m_loaded)
        co_return;
    m_store = std::move(read);
    m_index.clear();
    for (const CachedSubfolderAnalysisData &entry : std::as_const(m_store)) {
        if (isValid(entry))
            m_index.insert(entry.folderId);
    }
    m_loaded = true;
}

const SubfolderAnalysisCache::Store &SubfolderAnalysisCache::loadSynchronously()
{
    if (!m_loaded) {
        m_store = readFile(path());
        m_loaded = true;
    }
    return m_store;
}

QList<SubfolderAnalysisProgress> SubfolderAnalysisCache::restore(const QList<MediaFolder> &folders)
{
    loadSynchronously();
    m_index.clear();
    QList<SubfolderAnalysisProgress> restored;
    for (const MediaFolder &folder : folders) {
        const auto entry = m_store.constFind(json::uuidText(folder.id));
        if (entry == m_store.cend() || !isValid(*entry))
            continue;
        m_index.insert(folder.id);
        for (const CachedSubfolderSummary &summary : entry->summaries) {
            if (summary.isCompleted)
                restored.append(SubfolderAnalysisProgress{summary.path, SubfolderAnalysisState::completed(),
                                                          summary.filesAnalyzed, summary.totalFiles});
        }
    }
    return restored;
}

void SubfolderAnalysisCache::update(const QUuid &folderId, const std::optional<QString> &folderPath,
                                    const SubfolderStates &states, const QDateTime &now)
{
    if (m_factoryResetInProgress() || !folderPath)
        return;
    QList<CachedSubfolderSummary> summaries;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it->state.kind != SubfolderAnalysisState::Kind::completed || !isPathInsideFolder(it.key(), *folderPath))
            continue;
        summaries.append(CachedSubfolderSummary{it.key(), it->totalFiles, it->filesAnalyzed, true});
    }
    if (summaries.isEmpty())
        return;
    const qsizetype count = summaries.size();
    m_index.insert(folderId);
    m_store.insert(json::uuidText(folderId), CachedSubfolderAnalysisData{1, folderId, now, std::move(summaries)});
    scheduleSave();
    logLine(QStringLiteral("✅ [SubfolderCache] 메모리 갱신: ") + json::uuidText(folderId) + QStringLiteral(", ")
            + QString::number(count) + QStringLiteral("개 항목"));
}

void SubfolderAnalysisCache::remove(const QUuid &folderId)
{
    m_index.remove(folderId);
    if (m_store.remove(json::uuidText(folderId)) == 0)
        return;
    scheduleSave();
    logLine(QStringLiteral("✅ [SubfolderCache] 메모리 삭제: ") + json::uuidText(folderId));
}

void SubfolderAnalysisCache::clear()
{
    m_store.clear();
    m_index.clear();
}

void SubfolderAnalysisCache::scheduleSave()
{
    if (m_factoryResetInProgress())
        return;
    m_pendingSnapshot = m_store; // the snapshot of the request
    m_save->schedule();
}

void SubfolderAnalysisCache::writePendingInBackground()
{
    if (m_factoryResetInProgress())
        return;
    m_file.writeAsync(recordEncoder(std::exchange(m_pendingSnapshot, {}))).then([](const SerialFileWriter::Result &r) {
        if (!r)
            logLine(QStringLiteral("❌ [SubfolderCache] 저장 실패: ") + r.error());
    });
}

void SubfolderAnalysisCache::saveAtTermination()
{
    if (m_factoryResetInProgress())
        return;
    const bool pending = m_save->isPending();
    m_save->cancel();
    // An empty store that nothing asked to write says nothing about the file.
    if (m_store.isEmpty() && !pending)
        return;
    if (const auto written = m_file.writeNow(recordEncoder(m_store)); !written)
        logLine(QStringLiteral("❌ [SubfolderCache] 종료 시 동기 저장 실패: ") + written.error());
}

} // namespace rc
