#include "monitored/MonitoredFoldersPersistence.h"

#include "core/Debouncer.h"
#include "core/JsonCoding.h"
#include "model/MonitoredFoldersData.h"
#include "monitored/MonitoredPaths.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"
#include "storage/TerminationFlush.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

void tellKeeper(const OriginalFileKeeper &keeper, const MonitoredFoldersPersistence::LoadIssues &issues)
{
    if (issues.unreadable)
        keeper.fileWasUnreadable();
    keeper.recordsWereSkipped(issues.skippedRecords);
}

const QString kMonitoredFoldersPersistenceTag = QStringLiteral("MonitoredFolders");

} // namespace

MonitoredFoldersPersistence::MonitoredFoldersPersistence(Clock &clock, Snapshots snapshots, QObject *owner)
    : m_snapshots(std::move(snapshots)),
      m_foldersWriter(storageFileURL(QString::fromLatin1(kStorageFileName)), kMonitoredFoldersPersistenceTag,
                      QStringLiteral("모니터링 폴더 저장 실패: ")),
      m_libraryCacheWriter(storageFileURL(QString::fromLatin1(kLibraryCacheFileName)), kMonitoredFoldersPersistenceTag,
                           QStringLiteral("모니터링 폴더 라이브러리 캐시 저장 실패: ")),
      m_foldersSave(std::make_unique<Debouncer>(kFoldersSaveDelay, [this] { writeFolders(); }, clock)),
      m_libraryCacheSave(std::make_unique<Debouncer>(kLibraryCacheSaveDelay, [this] { writeLibraryCache(); }, clock))
{
    TerminationFlush::shared().add(owner, [this] { flushNow(); });
}

MonitoredFoldersPersistence::~MonitoredFoldersPersistence() = default;

void MonitoredFoldersPersistence::scheduleFoldersSave()
{
    if (!m_stopped)
        m_foldersSave->schedule();
}

void MonitoredFoldersPersistence::scheduleLibraryCacheSave()
{
    if (!m_stopped)
        m_libraryCacheSave->schedule();
}

void MonitoredFoldersPersistence::stop()
{
    m_stopped = true;
    m_foldersSave->cancel();
    m_libraryCacheSave->cancel();
}

void MonitoredFoldersPersistence::writeFolders()
{
    if (m_stopped)
        return;
    m_foldersWriter.writeAsync([folders = m_snapshots.folders()] { return encodeFolders(folders); });
}

void MonitoredFoldersPersistence::writeLibraryCache()
{
    if (m_stopped)
        return;
    m_libraryCacheWriter.writeAsync([libraries = m_snapshots.libraries()] { return encodeLibraryCache(libraries); });
}

void MonitoredFoldersPersistence::flushNow()
{
    m_foldersSave->flush();
    m_libraryCacheSave->flush();
    waitForWrites();
}

void MonitoredFoldersPersistence::waitForWrites()
{
    m_foldersWriter.waitForIdle();
    m_libraryCacheWriter.waitForIdle();
}

QCoro::Task<MonitoredFoldersPersistence::FilesRead> MonitoredFoldersPersistence::readFiles() const
{
    auto read = QtConcurrent::run([foldersPath = m_foldersWriter.path(), cachePath = m_libraryCacheWriter.path()] {
        return FilesRead{readFoldersFile(foldersPath), readLibraryCacheFile(cachePath)};
    });
    const FilesRead files = co_await read;
    co_return files;
}

MonitoredFoldersPersistence::Loaded MonitoredFoldersPersistence::accept(const FilesRead &read)
{
    tellKeeper(m_foldersWriter.original(), read.folders.issues);
    tellKeeper(m_libraryCacheWriter.original(), read.libraries.issues);
    return Loaded{read.folders.folders, read.libraries.libraries};
}

// ---- the formats -------------------------------------------------------------

std::expected<QByteArray, QString> MonitoredFoldersPersistence::encodeFolders(const QList<MonitoredFolder> &folders)
{
    const MonitoredFoldersData data{kVersion, folders};
    auto bytes = json::sharedJSONEncoder().encode(data);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return *bytes;
}

std::expected<QByteArray, QString> MonitoredFoldersPersistence::encodeLibraryCache(const FolderLibraries &libraries)
{
    MonitoredFolderLibraryCacheData data;
    data.version = kVersion;
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
        data.librariesByFolder.insert(json::uuidText(it.key()), it.value());
    auto bytes = json::sharedJSONEncoder().encode(data);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return *bytes;
}

namespace {

// A store file's JSON: none (and nothing wrong) when there is no file.
struct StoreJson {
    std::optional<QJsonValue> root;
    bool unreadable = false;
};

StoreJson readStoreJson(const QString &path)
{
    const auto content = readStoreFile(path);
    if (!content)
        return StoreJson{std::nullopt, true};
    if (!content->exists)
        return {};
    auto root = json::sharedJSONDecoder().parse(content->bytes);
    if (!root)
        return StoreJson{std::nullopt, true};
    return StoreJson{std::move(*root), false};
}

template<typename Read>
Read readWith(const QString &path, Read (*decode)(const QJsonValue &root))
{
    const StoreJson file = readStoreJson(path);
    Read read;
    if (file.unreadable)
        read.issues.unreadable = true;
    else if (file.root)
        read = decode(*file.root);
    return read;
}

} // namespace

MonitoredFoldersPersistence::FoldersRead MonitoredFoldersPersistence::decodeFolders(const QJsonValue &root)
{
    FoldersRead read;
    QList<json::DecodeError> skipped;
    auto data = MonitoredFoldersData::fromJsonEachEntry(root, QString(), &skipped);
    // Another version is a file of some other release: kept aside like an
    // unreadable one rather than overwritten.
    if (!data || data->version != kVersion) {
        read.issues.unreadable = true;
        return read;
    }
    read.folders = std::move(data->folders);
    read.issues.skippedRecords = skipped.size();
    return read;
}

MonitoredFoldersPersistence::FoldersRead MonitoredFoldersPersistence::readFoldersFile(const QString &path)
{
    return readWith<FoldersRead>(path, decodeFolders);
}

MonitoredFoldersPersistence::LibrariesRead MonitoredFoldersPersistence::decodeLibraryCache(const QJsonValue &root)
{
    LibrariesRead read;
    QList<json::DecodeError> skipped;
    const auto data = MonitoredFolderLibraryCacheData::fromJsonEachEntry(root, QString(), &skipped);
    if (!data || data->version != kVersion) {
        read.issues.unreadable = true;
        return read;
    }
    read.issues.skippedRecords = skipped.size();
    // In the file's key order, so that of two spellings of one id the same
    // one wins on every read.
    QStringList keys = data->librariesByFolder.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        const auto id = json::parseUuidText(key);
        if (!id) {
            ++read.issues.skippedRecords;
            continue;
        }
        QStringList paths = data->librariesByFolder.value(key);
        for (QString &path : paths)
            path = monitoredPathForm(path);
        read.libraries.insert(*id, paths);
    }
    return read;
}

MonitoredFoldersPersistence::LibrariesRead MonitoredFoldersPersistence::readLibraryCacheFile(const QString &path)
{
    return readWith<LibrariesRead>(path, decodeLibraryCache);
}

} // namespace rc
