#include "mediafolders/MediaFolderStructureStorageManager.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "core/ParallelMap.h"
#include "mediafolders/AppStorageDirectory.h"
#include "mediafolders/FolderStructureFiles.h"
#include "mediafolders/FolderStructurePieces.h"
#include "mediafolders/StructurePiecesAhead.h"
#include "platform/EntryRemoval.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace rc {
namespace {

const QString kMediaFolderStructureStorageManagerTag = QStringLiteral("[MediaFolderStructureStorageManager] ");
const QString kFailTag = QStringLiteral("❌ [MediaFolderStructureStorageManager] ");

struct LoadedStructure {
    QUuid folderId;
    std::optional<CachedMediaFolderStructure> structure;
    structurefiles::StoredPieces pieces;
};

// One child of the background load: nothing for a missing or unreadable file.
LoadedStructure readOne(const QString &directory, const QUuid &folderId)
{
    structurefiles::StoredPieces pieces;
    auto read =
        structurefiles::readStructure(directory + u'/' + structurefiles::structureFileName(folderId), &pieces);
    if (!read) {
        logLine(kFailTag + QStringLiteral("폴더 로드 실패 ") + json::uuidText(folderId) + QStringLiteral(": ")
                + read.error());
        return {folderId, std::nullopt, {}};
    }
    return {folderId, std::move(*read), std::move(pieces)};
}

} // namespace

MediaFolderStructureStorageManager &MediaFolderStructureStorageManager::shared()
{
    static MediaFolderStructureStorageManager instance;
    return instance;
}

MediaFolderStructureStorageManager::MediaFolderStructureStorageManager(QObject *parent)
    : QObject(parent), m_fileJobs(storageFileURL(QString::fromLatin1(kStructuresDirName)))
{
    logLine(kMediaFolderStructureStorageManagerTag + QStringLiteral("초기화 (동기 작업 없음)"));
}

MediaFolderStructureStorageManager::~MediaFolderStructureStorageManager() = default;

QString MediaFolderStructureStorageManager::structuresDirectory() const
{
    const QString directory = appStorageDirectory() + u'/' + QString::fromLatin1(kStructuresDirName);
    if (!globalFactoryResetInProgress())
        QDir().mkpath(directory); // a failure shows where the directory is used
    return directory;
}

QString MediaFolderStructureStorageManager::structureFilePath(const QUuid &folderId) const
{
    return structuresDirectory() + u'/' + structurefiles::structureFileName(folderId);
}

QString MediaFolderStructureStorageManager::indexFilePath() const
{
    return appStorageDirectory() + u'/' + QString::fromLatin1(kIndexFileName);
}

QString MediaFolderStructureStorageManager::legacyFilePath() const
{
    return appStorageDirectory() + u'/' + QString::fromLatin1(kLegacyStorageFileName);
}

// ---- changes a load must not undo ------------------------------------------------

bool MediaFolderStructureStorageManager::changedSince(const QUuid &folderId, quint64 stamp) const
{
    return m_lastChangeOfAll > stamp || m_lastChange.value(folderId, 0) > stamp;
}

void MediaFolderStructureStorageManager::noteChange(const QUuid &folderId)
{
    m_lastChange.insert(folderId, ++m_changeCounter);
}

void MediaFolderStructureStorageManager::noteChangeOfAll()
{
    m_lastChange.clear();
    m_lastChangeOfAll = ++m_changeCounter;
}

// ---- background load ----------------------------------------------------------------

// The folders one background load reads itself, claimed from the moment it
// knows them, and those it waits for because another load claimed them
// first. A folder the store holds already (read, or saved since) is the
// same as its file or newer, and one deleted since must not come back:
// neither is read again. The claim ends once the load's own reads are
// over, or however the load ends before, so that a load waiting for it
// never waits for good.
class MediaFolderStructureStorageManager::LoadClaim
{
public:
    explicit LoadClaim(MediaFolderStructureStorageManager &store) : m_store(&store) {}
    ~LoadClaim() { readsEnded(); }
    Q_DISABLE_COPY_MOVE(LoadClaim)

    // This load's own reads are over (their structures taken in): a load
    // waiting for them goes on, not held up by what this one waits for.
    void readsEnded()
    {
        if (m_done->future().isFinished())
            return;
        if (m_store)
            for (const QUuid &id : std::as_const(m_reading))
                if (m_store->m_loadsUnderWay.value(id) == m_done)
                    m_store->m_loadsUnderWay.remove(id);
        m_done->finish();
    }

    void claim(const QList<QUuid> &ids)
    {
        for (const QUuid &id : ids) {
            if (m_store->m_memoryStorage.contains(id) || m_store->changedSince(id, 0) || m_reading.contains(id))
                continue;
            if (const auto other = m_store->m_loadsUnderWay.constFind(id); other != m_store->m_loadsUnderWay.cend()) {
                if (*other != m_done && !m_waitingFor.contains(*other))
                    m_waitingFor.append(*other);
                continue;
            }
            m_store->m_loadsUnderWay.insert(id, m_done);
            m_reading.append(id);
        }
    }
    const QList<QUuid> &reading() const { return m_reading; }
    const QList<std::shared_ptr<QPromise<void>>> &waitingFor() const { return m_waitingFor; }

private:
    QPointer<MediaFolderStructureStorageManager> m_store;
    std::shared_ptr<QPromise<void>> m_done = [] {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise;
    }();
    QList<QUuid> m_reading;
    QList<std::shared_ptr<QPromise<void>>> m_waitingFor;
};

QCoro::Task<> MediaFolderStructureStorageManager::loadAllInBackground(std::optional<QList<QUuid>> folderIds)
{
    logLine(kMediaFolderStructureStorageManagerTag + QStringLiteral("백그라운드 로딩 시작"));
    QPointer<MediaFolderStructureStorageManager> self(this);
    const quint64 startStamp = m_changeCounter;
    const QString legacyPath = legacyFilePath();
    const QString directory = structuresDirectory();
    const QString indexPath = indexFilePath();
    // Listed folders are claimed at once, before this load first waits: a
    // load asked for after this one finds them claimed.
    const auto claim = std::make_unique<LoadClaim>(*this);
    if (folderIds)
        claim->claim(*folderIds);

    QFuture<bool> testingLegacy = QtConcurrent::run([legacyPath] { return QFileInfo::exists(legacyPath); });
    const bool legacyExists = co_await testingLegacy;
    if (!self)
        co_return;
    if (legacyExists)
        co_await migrateLegacyStorage();
    if (!self)
        co_return;

    QList<QUuid> ids;
    if (folderIds) {
        ids = std::move(*folderIds);
    } else {
        QFuture<std::expected<QList<QUuid>, QString>> reading =
            QtConcurrent::run([indexPath] { return structurefiles::readIndexIds(indexPath); });
        const auto read = co_await reading;
        if (!self)
            co_return;
        if (read)
            ids = *read;
        else
            logLine(kFailTag + QStringLiteral("인덱스 로드 실패: ") + read.error());
        claim->claim(ids);
    }
    if (ids.isEmpty()) {
        m_hasLoadedFromDisk = true;
        logLine(kMediaFolderStructureStorageManagerTag + QStringLiteral("로드 대상 없음"));
        co_return;
    }

    if (!claim->reading().isEmpty()) {
        // One child per folder, all at once on the shared pool.
        QFuture<QList<LoadedStructure>> children = parallelMappedInBackground(
            claim->reading(), [directory](const QUuid &folderId) { return readOne(directory, folderId); });
        const QList<LoadedStructure> loaded = co_await children;
        if (!self)
            co_return;
        for (const LoadedStructure &one : loaded) {
            // A structure saved or deleted while the files were read is newer
            // than what was read.
            if (one.structure && !changedSince(one.folderId, startStamp)) {
                m_memoryStorage.insert(one.folderId, *one.structure);
                noteStoredPieces(one.folderId, one.pieces);
            }
        }
    }
    claim->readsEnded();
    for (const std::shared_ptr<QPromise<void>> &other : claim->waitingFor()) {
        QFuture<void> ended = other->future();
        co_await ended;
        if (!self)
            co_return;
    }
    m_hasLoadedFromDisk = true;
    logLine(kMediaFolderStructureStorageManagerTag + QStringLiteral("백그라운드 로딩 완료: ") + QString::number(m_memoryStorage.size())
            + QStringLiteral("개 (") + QString::number(ids.size()) + QStringLiteral("개 요청)"));
}

QCoro::Task<> MediaFolderStructureStorageManager::migrateLegacyStorage()
{
    QPointer<MediaFolderStructureStorageManager> self(this);
    const quint64 startStamp = m_changeCounter;
    const QString legacyPath = legacyFilePath();
    const QString directory = structuresDirectory();
    const QString indexPath = indexFilePath();
    QFuture<QList<CachedMediaFolderStructure>> converting = QtConcurrent::run(
        [legacyPath, directory, indexPath] { return structurefiles::migrateLegacy(legacyPath, directory, indexPath); });
    const QList<CachedMediaFolderStructure> converted = co_await converting;
    if (!self)
        co_return;
    for (const CachedMediaFolderStructure &structure : converted) {
        if (!changedSince(structure.folderId, startStamp))
            m_memoryStorage.insert(structure.folderId, structure);
    }
    if (!converted.isEmpty())
        m_hasLoadedFromDisk = true;
}

// ---- saving and removing ------------------------------------------------------------

void MediaFolderStructureStorageManager::save(const QUuid &folderId, const CachedMediaFolderStructure &structure,
                                              std::shared_ptr<StructurePiecesAhead> ahead)
{
    if (m_factoryResetInProgress) {
        if (ahead)
            discardPiecesAhead(folderId, std::move(ahead));
        return;
    }
    m_memoryStorage.insert(folderId, structure);
    noteChange(folderId);
    writeStructureFile(folderId, structure, std::move(ahead));
    saveIndex();
    logLine(QStringLiteral("💾 ") + kMediaFolderStructureStorageManagerTag + QStringLiteral("저장소 저장: ") + json::uuidText(folderId));
}

void MediaFolderStructureStorageManager::writeStructureFile(const QUuid &folderId,
                                                            const CachedMediaFolderStructure &structure,
                                                            std::shared_ptr<StructurePiecesAhead> ahead)
{
    if (m_factoryResetInProgress) {
        if (ahead)
            discardPiecesAhead(folderId, std::move(ahead));
        return;
    }
    const QString path = structureFilePath(folderId);
    m_fileJobs.runAsync([path, folderId, structure, pieces = m_storedPieces,
                         ahead = std::move(ahead)](const QString &) mutable -> SerialFileWriter::Result {
        // Finished here, after every job asked for before: the listing of
        // the pieces' folder below sees what those jobs left.
        std::optional<StructurePiecesAhead::Written> early;
        if (ahead) {
            early = ahead->finish();
            ahead.reset();
        }
        if (globalFactoryResetInProgress())
            return {};
        structurefiles::StoredPieces &stored = (*pieces)[folderId];
        auto written = structurefiles::writeStructure(path, structure, &stored, early ? &early->pieces : nullptr);
        if (stored.names.isEmpty())
            pieces->remove(folderId);
        if (!written)
            logLine(kFailTag + QStringLiteral("개별 저장 실패 ") + json::uuidText(folderId) + QStringLiteral(": ")
                    + written.error());
        return {};
    });
}

void MediaFolderStructureStorageManager::discardPiecesAhead(const QUuid &folderId,
                                                            std::shared_ptr<StructurePiecesAhead> ahead)
{
    if (!ahead)
        return;
    const QString directory = structurefiles::piecesDirectory(structureFilePath(folderId));
    m_fileJobs.runAsync([directory, folderId, pieces = m_storedPieces,
                         ahead = std::move(ahead)](const QString &) mutable -> SerialFileWriter::Result {
        const StructurePiecesAhead::Written early = ahead->finish();
        ahead.reset();
        // A record written since may name a piece these wrote (its text
        // was the same): that one stays.
        const auto it = pieces->constFind(folderId);
        const QStringList named = it != pieces->cend() ? it->names : QStringList();
        for (const QString &name : early.created)
            if (!named.contains(name))
                (void)platform::removeEntry(directory + u'/' + name);
        QDir().rmdir(directory); // only when nothing else is in it
        return {};
    });
}

void MediaFolderStructureStorageManager::saveIndex()
{
    if (m_factoryResetInProgress)
        return;
    QList<FolderStructureIndexEntry> entries;
    entries.reserve(m_memoryStorage.size());
    for (auto it = m_memoryStorage.cbegin(); it != m_memoryStorage.cend(); ++it)
        entries.append(FolderStructureIndexEntry::of(it.key(), it.value()));
    const QString path = indexFilePath();
    m_fileJobs.runAsync([path, entries](const QString &) -> SerialFileWriter::Result {
        if (auto written = structurefiles::writeIndex(path, entries); !written)
            logLine(kFailTag + QStringLiteral("인덱스 저장 실패: ") + written.error());
        return {};
    });
}

void MediaFolderStructureStorageManager::deleteStructure(const QUuid &folderId)
{
    m_memoryStorage.remove(folderId);
    noteChange(folderId);
    const QString path = structureFilePath(folderId);
    m_fileJobs.runAsync([path, folderId, pieces = m_storedPieces](const QString &) -> SerialFileWriter::Result {
        pieces->remove(folderId);
        structurefiles::removeStructureFiles(path); // what is missing, or will not go, is left as it is
        return {};
    });
    saveIndex();
    logLine(QStringLiteral("🗑️ ") + kMediaFolderStructureStorageManagerTag + QStringLiteral("저장소 삭제: ") + json::uuidText(folderId));
}

void MediaFolderStructureStorageManager::deleteAll()
{
    m_memoryStorage.clear();
    noteChangeOfAll();
    m_hasLoadedFromDisk = true;
    const QString directory = structuresDirectory();
    const QString indexPath = indexFilePath();
    const QString legacyPath = legacyFilePath();
    m_fileJobs.runAsync([directory, indexPath, legacyPath, pieces = m_storedPieces](const QString &) -> SerialFileWriter::Result {
        pieces->clear();
        // Each removal on its own: one that fails does not keep the others.
        (void)platform::removeEntry(directory);
        QFile::remove(indexPath);
        QFile::remove(legacyPath);
        return {};
    });
    logLine(QStringLiteral("🗑️ ") + kMediaFolderStructureStorageManagerTag + QStringLiteral("전체 저장소 삭제"));
}

void MediaFolderStructureStorageManager::prepareForFactoryReset()
{
    m_factoryResetInProgress = true;
    m_memoryStorage.clear();
    noteChangeOfAll();
    m_hasLoadedFromDisk = false;
}

QFuture<void> MediaFolderStructureStorageManager::fileJobsDone()
{
    // The jobs run one at a time, in order: one that does nothing ends after them.
    return QFuture<void>(m_fileJobs.runAsync([](const QString &) { return SerialFileWriter::Result{}; }));
}

void MediaFolderStructureStorageManager::waitForPendingWrites()
{
    m_fileJobs.waitForIdle();
}

// ---- reading on the calling thread ----------------------------------------------------

std::optional<CachedMediaFolderStructure> MediaFolderStructureStorageManager::loadStructure(const QUuid &folderId)
{
    if (!m_hasLoadedFromDisk)
        loadSynchronously();
    if (auto it = m_memoryStorage.constFind(folderId); it != m_memoryStorage.cend())
        return *it;
    structurefiles::StoredPieces pieces;
    auto read = structurefiles::readStructure(structureFilePath(folderId), &pieces);
    if (!read || !*read)
        return std::nullopt;
    m_memoryStorage.insert(folderId, **read);
    noteStoredPieces(folderId, std::move(pieces));
    return std::move(*read);
}

void MediaFolderStructureStorageManager::noteStoredPieces(const QUuid &folderId, structurefiles::StoredPieces pieces)
{
    if (pieces.names.isEmpty())
        return;
    // After the jobs asked for so far: a save among them knows better what
    // the disk holds now (and one that failed left this record there).
    m_fileJobs.runAsync([folderId, read = std::move(pieces), stored = m_storedPieces](const QString &) -> SerialFileWriter::Result {
        if (!stored->contains(folderId))
            stored->insert(folderId, read);
        return {};
    });
}

std::optional<QDateTime> MediaFolderStructureStorageManager::lastScanDate(const QUuid &folderId)
{
    if (!m_hasLoadedFromDisk)
        loadSynchronously();
    if (auto it = m_memoryStorage.constFind(folderId); it != m_memoryStorage.cend())
        return it->lastScanDate;
    return std::nullopt;
}

void MediaFolderStructureStorageManager::loadSynchronously()
{
    const QString directory = structuresDirectory();
    const QString failure = kFailTag + QStringLiteral("동기 로드 실패: ");
    const QDir dir(directory);
    if (!dir.exists()) {
        if (QFileInfo::exists(legacyFilePath()))
            loadLegacySynchronously();
        m_hasLoadedFromDisk = true;
        return;
    }
    if (!QFileInfo(directory).isReadable()) {
        logLine(failure + QStringLiteral("cannot list ") + directory);
        m_hasLoadedFromDisk = true;
        return;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QStringLiteral("json")) // exactly: "JSON" is not one of ours
            continue;
        auto read = structurefiles::readStructure(entry.filePath());
        if (!read || !*read) {
            logLine(failure + (read ? QStringLiteral("gone while reading ") + entry.filePath() : read.error()));
            m_hasLoadedFromDisk = true;
            return;
        }
        // Under the id inside the file, whatever the file is called. A
        // structure saved or deleted since the store began is newer than its
        // file, whose write may still be on its way.
        if (!changedSince((*read)->folderId, 0))
            m_memoryStorage.insert((*read)->folderId, **read);
    }
    m_hasLoadedFromDisk = true;
    logLine(QStringLiteral("✅ ") + kMediaFolderStructureStorageManagerTag + QStringLiteral("동기 로드 완료: ") + QString::number(m_memoryStorage.size())
            + QStringLiteral("개"));
}

void MediaFolderStructureStorageManager::loadLegacySynchronously()
{
    auto read = structurefiles::readLegacy(legacyFilePath());
    if (!read) {
        logLine(kFailTag + QStringLiteral("레거시 동기 로드 실패: ") + read.error());
        return;
    }
    if (!*read)
        return;
    for (const CachedMediaFolderStructure &structure : std::as_const(**read))
        m_memoryStorage.insert(structure.folderId, structure);
    logLine(QStringLiteral("✅ ") + kMediaFolderStructureStorageManagerTag + QStringLiteral("레거시 동기 로드 완료: ") + QString::number((*read)->size())
            + QStringLiteral("개"));
}

} // namespace rc
