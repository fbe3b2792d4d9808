#include "mediafolders/MediaFolderListStore.h"

#include "core/Debouncer.h"
#include "core/Log.h"
#include "core/StoreFile.h"
#include "mediafolders/RecordEncoder.h"
#include "model/MediaFoldersData.h"
#include "model/MediaFoldersUIStateData.h"
#include "storage/StorageFacade.h"

namespace rc {
namespace {

const QString kLoadFailure = QStringLiteral("미디어 폴더 로드 실패: ");

SerialFileWriter::Encoder listEncoder(QList<MediaFolder> folders)
{
    MediaFoldersData data;
    data.folders = std::move(folders);
    return recordEncoder(std::move(data));
}

} // namespace

MediaFolderListStore::MediaFolderListStore(Clock &clock, Hooks hooks)
    : m_hooks(std::move(hooks))
    , m_listFile(storageFileURL(QString::fromLatin1(kStorageFileName)), QStringLiteral("MediaFolders"),
                 QStringLiteral("미디어 폴더 저장 실패: "))
    , m_uiStateFile(storageFileURL(QString::fromLatin1(kUIStateStorageFileName)), QStringLiteral("MediaFolders"),
                    QStringLiteral("미디어 폴더 UI 상태 저장 실패: "))
    , m_save(std::make_unique<Debouncer>(
          kSaveDelay, [this] { writeListInBackground(); }, clock))
    , m_uiStateSave(std::make_unique<Debouncer>(
          kUIStateSaveDelay, [this] { writeUIStateInBackground(); }, clock))
    , m_deferredRegistrationSave(std::make_unique<Debouncer>(
          kDeferredRegistrationDelay, [this] { deferredSaveFired(); }, clock))
{
}

MediaFolderListStore::~MediaFolderListStore() = default;

void MediaFolderListStore::cancelUIStateSave()
{
    m_uiStateSave->cancel();
}

MediaFolderListStore::ReadResult MediaFolderListStore::readFolderList(const QString &path)
{
    ReadResult out;
    auto content = readStoreFile(path);
    if (!content) {
        logLine(kLoadFailure + content.error());
        out.unreadable = true;
        return out;
    }
    if (!content->exists)
        return out;
    auto root = json::sharedJSONDecoder().parse(content->bytes);
    QList<json::DecodeError> skipped;
    auto data = root ? MediaFoldersData::fromJsonEachEntry(*root, QString(), &skipped)
                     : json::Decoded<MediaFoldersData>(std::unexpected(root.error()));
    if (!data) {
        logLine(kLoadFailure + data.error().toString());
        out.unreadable = true;
        return out;
    }
    if (data->version != 1) {
        logLine(QStringLiteral("미디어 폴더 버전 불일치, 초기화"));
        out.unreadable = true;
        return out;
    }
    for (const json::DecodeError &error : std::as_const(skipped))
        logLine(kLoadFailure + error.toString());
    out.skippedRecords = skipped.size();
    out.folders = std::move(data->folders);
    return out;
}

void MediaFolderListStore::applyRead(const ReadResult &read)
{
    // Good entries load; the file is kept aside once before the first save
    // replaces it, so what did not load can still be recovered.
    if (read.unreadable)
        m_listFile.original().fileWasUnreadable();
    m_listFile.original().recordsWereSkipped(read.skippedRecords);
}

void MediaFolderListStore::saveSynchronously()
{
    if (m_hooks.factoryResetInProgress())
        return;
    m_listFile.writeNow(listEncoder(m_hooks.folders()));
}

void MediaFolderListStore::saveAsync()
{
    if (m_hooks.factoryResetInProgress())
        return;
    m_save->schedule();
}

void MediaFolderListStore::writeListInBackground()
{
    // The snapshot is the state when the write fires, not when it was asked.
    if (m_hooks.factoryResetInProgress())
        return;
    m_listFile.writeAsync(listEncoder(m_hooks.folders()));
}

void MediaFolderListStore::scheduleDeferredRegistrationSave()
{
    m_deferredRegistrationSave->schedule();
}

void MediaFolderListStore::deferredSaveFired()
{
    if (!m_hooks.hasRunningWork())
        saveAsync();
}

void MediaFolderListStore::saveUIStateAsync()
{
    if (m_hooks.factoryResetInProgress())
        return;
    m_uiStateSave->schedule();
}

void MediaFolderListStore::writeUIStateInBackground()
{
    if (m_hooks.factoryResetInProgress())
        return;
    m_uiStateFile.writeAsync(recordEncoder(MediaFoldersUIStateData{}));
}

void MediaFolderListStore::cancelListSaves()
{
    m_save->cancel();
    m_deferredRegistrationSave->cancel();
}

QFuture<void> MediaFolderListStore::listSaveDone()
{
    if (m_save->isPending() && !m_hooks.factoryResetInProgress()) {
        m_save->cancel();
        return QFuture<void>(m_listFile.writeAsync(listEncoder(m_hooks.folders())));
    }
    return m_listFile.idle();
}

void MediaFolderListStore::waitForPendingWrites()
{
    m_listFile.waitForIdle();
    m_uiStateFile.waitForIdle();
}

} // namespace rc
