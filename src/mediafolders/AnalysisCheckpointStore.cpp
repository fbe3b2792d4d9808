#include "mediafolders/AnalysisCheckpointStore.h"

#include "core/Debouncer.h"
#include "core/Log.h"
#include "core/StoreFile.h"
#include "mediafolders/RecordEncoder.h"
#include "storage/StorageFacade.h"

namespace rc {
namespace {

template<typename T>
std::optional<T> readSilently(const QString &path)
{
    auto content = readStoreFile(path);
    if (!content || !content->exists)
        return std::nullopt;
    auto decoded = json::sharedJSONDecoder().decode<T>(content->bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

} // namespace

AnalysisCheckpointStore::AnalysisCheckpointStore(Clock &clock, std::function<bool()> factoryResetInProgress)
    : m_factoryResetInProgress(std::move(factoryResetInProgress)),
      m_file(storageFileURL(QString::fromLatin1(kFileName))),
      m_save(std::make_unique<Debouncer>(kSaveDelay, [this] { writePendingInBackground(); }, clock))
{
}

AnalysisCheckpointStore::~AnalysisCheckpointStore() = default;

void AnalysisCheckpointStore::cancelPendingSave()
{
    m_save->cancel();
}

void AnalysisCheckpointStore::scheduleSave(QList<FolderAnalysisCheckpoint> snapshot)
{
    // A reset's deletions must not be undone by a write asked for after it.
    if (m_factoryResetInProgress())
        return;
    m_pendingSnapshot = std::move(snapshot);
    m_save->schedule();
}

void AnalysisCheckpointStore::writePendingInBackground()
{
    if (m_factoryResetInProgress())
        return;
    m_file.writeAsync(recordEncoder(std::exchange(m_pendingSnapshot, {}))).then([](const SerialFileWriter::Result &r) {
        if (!r)
            logLine(QStringLiteral("⚠️ [AnalysisCheckpoint] 저장 실패: ") + r.error());
    });
}

void AnalysisCheckpointStore::saveSynchronously(const QList<FolderAnalysisCheckpoint> &snapshot)
{
    if (m_factoryResetInProgress())
        return;
    m_save->cancel();
    if (const auto written = m_file.writeNow(recordEncoder(snapshot)); !written)
        logLine(QStringLiteral("⚠️ [AnalysisCheckpoint] 앱 종료 시 저장 실패: ") + written.error());
    else
        logLine(QStringLiteral("✅ [AnalysisCheckpoint] 앱 종료 시 동기 저장 완료"));
}

std::optional<QList<FolderAnalysisCheckpoint>> AnalysisCheckpointStore::readCheckpoints(const QString &path)
{
    return readSilently<QList<FolderAnalysisCheckpoint>>(path);
}

std::optional<MediaFoldersUIStateData> AnalysisCheckpointStore::readUIState(const QString &path)
{
    auto record = readSilently<MediaFoldersUIStateData>(path);
    if (record && record->version != 1)
        return std::nullopt;
    return record;
}

} // namespace rc
