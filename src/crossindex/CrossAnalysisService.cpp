#include "crossindex/CrossAnalysisService.h"

#include "core/Log.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "platform/FreeMemoryRelease.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/GlobalFileUsageView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "crossindex/ReverseIndexPersistence.h"
#include "model/FileSizeFormat.h"
#include "model/MediaFolderEventBus.h"
#include "storage/LibraryEventBus.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

QCoro::Task<> runInTurn(AsyncSemaphore &turn, QPointer<QObject> owner, std::function<void()> change)
{
    const bool granted = co_await turn.wait();
    Q_UNUSED(granted);
    if (!owner)
        co_return;
    change();
    turn.signal();
}

QString elapsedText(const QElapsedTimer &timer, const char *format)
{
    return QString::asprintf(format, double(timer.nsecsElapsed()) / 1e6);
}

constexpr qint64 kFirstPaintCapMs = 1000;

// The libraries whose references sit under any of `paths` (by path key; the
// volume-key index is not consulted). Any thread: it only reads the index.
template<typename Paths>
QStringList librariesReferencing(const MediaSourceReferenceIndex &primary, const Paths &paths)
{
    QSet<QString> libraries;
    for (const QString &path : paths) {
        const auto found = primary.constFind(usagePathKey(path));
        if (found == primary.cend())
            continue;
        for (const MediaSourceReference &ref : *found)
            libraries.insert(ref.libraryPath);
    }
    return QStringList(libraries.cbegin(), libraries.cend());
}

} // namespace

CrossAnalysisService &CrossAnalysisService::shared()
{
    static CrossAnalysisService *service = new CrossAnalysisService(
        Clock::system(), FCPLibraryStorageManager::shared(), FolderAnalysisStorageManager::shared()); // kept until exit
    return *service;
}

CrossAnalysisService::CrossAnalysisService(Clock &clock, FCPLibraryStorageManager &libraryStore,
                                           FolderAnalysisStorageManager &folderStore, QObject *parent)
    : QObject(parent), m_clock(clock), m_libraryStore(libraryStore),
      m_file(storageFileURL(kIndexFileName), kPersistDelay, [this] { persistIndex(); }, clock), m_affected(clock, folderStore, m_index), m_locations(libraryStore)
{
    TerminationFlush::shared().add(this, [this] {
        if (m_flushAtTermination)
            flushNow();
    });
    installReverseIndexView(this);
}

CrossAnalysisService::~CrossAnalysisService()
{
    if (reverseIndexView() == this)
        installReverseIndexView(nullptr);
    m_file.cancelPersist();
    m_file.waitForWrites();
}

CrossAnalysisService::Libraries CrossAnalysisService::currentStoredLibraries()
{
    return libraryStore().allLibraryData();
}

LibrarySnapshotID CrossAnalysisService::currentSnapshotID() const
{
    QMutexLocker lock(&m_snapshotLock);
    return m_currentSnapshotID;
}

void CrossAnalysisService::setSnapshotID(const LibrarySnapshotID &id)
{
    QMutexLocker lock(&m_snapshotLock);
    m_currentSnapshotID = id;
}

void CrossAnalysisService::applySerially(std::function<void()> change)
{
    // Runs at once when no other change holds the turn.
    runInTurn(m_turn, this, std::move(change));
}

QCoro::Task<> CrossAnalysisService::waitForIndexChanges()
{
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);
    m_turn.signal();
}

// ---- building ---------------------------------------------------------------

void CrossAnalysisService::installIndex(ReverseIndexData data, const LibrarySnapshotID &snapshot)
{
    m_index = std::move(data);
    setSnapshotID(snapshot);
    m_isIndexReady = true;
    m_hasMeaningfulIndex = !m_index.primaryIndex().isEmpty();
}

QCoro::Task<> CrossAnalysisService::buildIndexAsync(Libraries libraries)
{
    QElapsedTimer timer;
    timer.start();
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);

    // Futures are named before they are awaited: GCC 12 destroys a lambda
    // temporary of a co_await expression twice, dropping a shared count of
    // what it captured.
    // The snapshot id and the index are independent: computed side by side.
    QFuture<LibrarySnapshotID> hashing = QtConcurrent::run([libraries] { return LibrarySnapshotID::compute(libraries); });
    QFuture<ReverseIndexData> building = QtConcurrent::run([libraries] { return ReverseIndexBuilder::build(libraries); });
    ReverseIndexData built = co_await building;
    const LibrarySnapshotID snapshot = co_await hashing;
    // The future's result store would share the dictionaries for as long as
    // this frame lives, and the first update would then copy them whole.
    building = QFuture<ReverseIndexData>();
    installIndex(std::move(built), snapshot);
    m_indexedLibraryPaths = QSet<QString>(libraries.keyBegin(), libraries.keyEnd());
    const QStringList paths = m_index.primaryIndex().keys();
    logLine(QStringLiteral("📇 [CrossAnalysis] 역인덱스 async 빌드 완료: ") + QString::number(paths.size()) +
            QStringLiteral("개 경로, ") + QString::number(m_index.referenceCount()) + QStringLiteral("개 참조 (") +
            elapsedText(timer, "%.1f") + QStringLiteral("ms)"));
    m_turn.signal();

    if (m_hasMeaningfulIndex)
        schedulePersist();
    // Not awaited, and started from the event loop: grouping a million paths
    // by volume is not part of the build the caller waits for.
    QMetaObject::invokeMethod(this, [this, paths] { completeStableKeys(paths); }, Qt::QueuedConnection);
}

QCoro::Task<> CrossAnalysisService::completeStableKeys(QStringList paths)
{
    QPointer<CrossAnalysisService> self(this);
    const QHash<QString, QString> keys = co_await makeVolumeKeys(std::move(paths), true);
    storeVolumeKeys(keys);
    if (!self)
        co_return;
    applySerially([this, keys] {
        applyStableKeys(keys);
        // The build's lists and this completion's texts are freed by now:
        // the last of the index's start-up work.
        platform::releaseFreeMemoryInBackground();
    });
}

void CrossAnalysisService::applyStableKeys(const QHash<QString, QString> &volumeKeys)
{
    // Taken from the live primary index, not from a copy made at the end of
    // the build: an update applied since then must not come back here.
    int added = 0;
    for (auto it = volumeKeys.cbegin(); it != volumeKeys.cend(); ++it) {
        if (it.value().isEmpty() || m_index.stableKeyIndex().contains(it.value()))
            continue;
        const auto found = m_index.primaryIndex().constFind(it.key());
        if (found == m_index.primaryIndex().cend())
            continue;
        m_index.addStableKey(it.value(), found.value());
        ++added;
    }
    if (added > 0)
        logLine(QStringLiteral("📇 [CrossAnalysis] stableKeyIndex 보강: +") + QString::number(added) +
                QStringLiteral("개 키 (총 ") + QString::number(m_index.stableKeyIndex().size()) +
                QStringLiteral("개)"));
}

std::optional<QList<MediaSourceReference>> CrossAnalysisService::references(const QString &path) const
{
    const auto found = m_index.primaryIndex().constFind(usagePathKey(path));
    if (found != m_index.primaryIndex().cend())
        return found.value();
    const std::optional<QString> volumeKey = PathCacheQueue::shared().sync([&path] { return knownVolumeKey(path); });
    if (!volumeKey)
        return std::nullopt;
    const auto stable = m_index.stableKeyIndex().constFind(*volumeKey);
    if (stable == m_index.stableKeyIndex().cend())
        return std::nullopt;
    return stable.value();
}

// ---- updates and usage queries -------------------------------------------

QCoro::Task<> CrossAnalysisService::updateIndex(QString libraryPath, StoredLibraryData data)
{
    QElapsedTimer timer;
    timer.start();
    // The library's pairs come from its record alone: they are made while
    // earlier updates still hold the turn. The turn is asked for at once,
    // so updates still apply in the order they were asked for, each to the
    // index the one before left. (Named before it is awaited: GCC 12 and
    // lambda temporaries in co_await.)
    QFuture<LibraryContribution> computing =
        QtConcurrent::run([libraryPath, data] { return ReverseIndexBuilder::contribution(libraryPath, data); });
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);
    const LibraryContribution contribution = co_await computing;
    co_await yieldToManagementFirstPaint(m_clock, kFirstPaintCapMs);
    co_await yieldToLibrariesFirstPaint(m_clock, kFirstPaintCapMs);

    m_index.replaceLibrary(contribution);
    m_indexedLibraryPaths.insert(libraryPath);
    m_hasMeaningfulIndex = !m_index.primaryIndex().isEmpty();
    if (m_hasMeaningfulIndex)
        schedulePersist();
    logLine(QStringLiteral("⚡️ [CrossAnalysis] 인덱스 갱신 (") +
            QString::asprintf("%.2f", double(timer.nsecsElapsed()) / 1e6) + QStringLiteral("ms)"));
    m_turn.signal();
}

void CrossAnalysisService::removeLibraryEntries(const QString &libraryPath)
{
    applySerially([this, libraryPath] { dropLibraryEntries(libraryPath); });
}

void CrossAnalysisService::dropLibraryEntries(const QString &libraryPath)
{
    m_indexedLibraryPaths.remove(libraryPath);
    m_index.removeLibrary(libraryPath); // its name-size keys leave with it
}

QCoro::Task<> CrossAnalysisService::removeLibrary(QString libraryPath, std::optional<StoredLibraryData> oldData)
{
    QPointer<CrossAnalysisService> self(this);
    const bool hadOldData = oldData.has_value();
    const QList<AffectedFolder> affected = co_await updateAffectedFolders(libraryPath, std::nullopt, std::move(oldData));
    if (!self)
        co_return;
    QStringList urls;
    urls.reserve(affected.size());
    for (const AffectedFolder &folder : affected)
        urls.append(folder.folderURL);

    // The removal takes its turn on the index's serial path; from then on
    // nothing suspends, so the usage service and page 2 hear of an index
    // that no longer holds the library.
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);
    if (!self)
        co_return;
    dropLibraryEntries(libraryPath);
    m_turn.signal();
    QMetaObject::invokeMethod(this, [this] { recomputeSnapshotIDAsync(); }, Qt::QueuedConnection);
    if (GlobalFileUsageView *usage = globalFileUsageView())
        usage->refreshFromIndex();
    if (!urls.isEmpty())
        emit MediaFolderEventBus::shared().foldersInvalidated(urls);
    logLine(QStringLiteral("🗑️ [CrossAnalysis] 라이브러리 제거 + invalidation: ") + libraryPath.section(u'/', -1) +
            QStringLiteral(", 영향 폴더 ") + QString::number(urls.size()) + QStringLiteral("개 (oldData=") +
            (hadOldData ? QStringLiteral("provided") : QStringLiteral("nil")) + QStringLiteral(")"));
}

void CrossAnalysisService::refreshLibrariesReferencing(const QSet<QString> &changedPaths)
{
    startLocationRefresh(librariesReferencing(m_index.primaryIndex(), changedPaths));
}

QCoro::Task<> CrossAnalysisService::refreshLibrariesReferencingAsync(QStringList changedPaths)
{
    QPointer<CrossAnalysisService> self(this);
    // A scan's 50,000 path keys took the main thread about 20 ms to make and
    // look up. The worker reads the index as it is now (a shared copy, which
    // reading never detaches) and frees the paths with its task.
    QFuture<QStringList> finding =
        QtConcurrent::run([primary = m_index.primaryIndex(), paths = std::move(changedPaths)] {
            return librariesReferencing(primary, paths);
        });
    const QStringList libraries = co_await finding;
    if (self)
        startLocationRefresh(libraries);
}

void CrossAnalysisService::startLocationRefresh(const QStringList &libraries)
{
    if (libraries.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, libraries] { refreshStoredLibraryLocations(libraries); },
                              Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [libraries] {
            for (const QString &path : libraries)
                emit LibraryEventBus::shared().indexChanged(path);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> CrossAnalysisService::recomputeSnapshotIDAsync()
{
    const Libraries libraries = currentStoredLibraries();
    QFuture<LibrarySnapshotID> computing =
        QtConcurrent::run([libraries] { return LibrarySnapshotID::compute(libraries); });
    const LibrarySnapshotID id = co_await computing;
    setSnapshotID(id);
    logLine(QStringLiteral("📇 [CrossAnalysis] snapshotID 비동기 재계산 완료: ") + id.hash.left(12) +
            QStringLiteral("..."));
}

QCoro::Task<QList<AffectedFolder>> CrossAnalysisService::updateAffectedFolders(
    QString libraryPath, std::optional<StoredLibraryData> cachedData, std::optional<StoredLibraryData> oldData)
{
    return m_affected.update({std::move(libraryPath), std::move(cachedData), std::move(oldData)});
}

QCoro::Task<QStringList> CrossAnalysisService::updateAffectedFoldersBatch(QList<AffectedFolderUpdate> updates)
{
    return m_affected.updateBatch(std::move(updates));
}

LibraryMatch CrossAnalysisService::makeLibraryMatch(const QString &libraryPath,
                                                    const QList<MediaSourceReference> &refs,
                                                    const QString &filePath)
{
    LibraryMatch match;
    match.id = QUuid::createUuid();
    match.libraryPath = libraryPath;
    match.libraryName = refs.isEmpty() ? QString() : refs.first().libraryName;
    match.matchedFiles.reserve(refs.size());
    for (const MediaSourceReference &ref : refs)
        match.matchedFiles.append(MatchedFile{QUuid::createUuid(), filePath, ref.fileName, ref.matchType,
                                              ref.sizeBytes, ref.mediaType, formatFileSize(ref.sizeBytes, NoSizeText::emptyBelowOne)});
    return match;
}

FolderAnalysisResult CrossAnalysisService::libraryMatches(const QString &filePath,
                                                          const QList<MediaSourceReference> &refs)
{
    QStringList order; // libraries in the order they first appear
    QHash<QString, QList<MediaSourceReference>> byLibrary;
    for (const MediaSourceReference &ref : refs) {
        auto it = byLibrary.find(ref.libraryPath);
        if (it == byLibrary.end()) {
            order.append(ref.libraryPath);
            it = byLibrary.insert(ref.libraryPath, {});
        }
        it->append(ref);
    }
    FolderAnalysisResult result;
    result.totalFiles = 1;
    for (const QString &library : std::as_const(order))
        result.libraryMatches.append(makeLibraryMatch(library, byLibrary.value(library), filePath));
    result.usedFiles = result.libraryMatches.isEmpty() ? 0 : 1;
    return result;
}

QList<MediaSourceReference> CrossAnalysisService::libraryUsages(const QString &fileName, qint64 sizeBytes) const
{
    const std::optional<QString> key = ReverseIndexBuilder::nameSizeKey(fileName, sizeBytes);
    if (!key)
        return {};
    return m_index.nameSizeIndex().references(*key);
}

// ---- persistence ------------------------------------------------------------

void CrossAnalysisService::prefetchSavedIndex()
{
    if (!m_isIndexReady && !m_factoryResetInProgress)
        m_file.prefetch();
}

QCoro::Task<bool> CrossAnalysisService::loadIndexFromDisk(QFuture<QString> expectedHash, QSet<QString> libraryPaths)
{
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);
    QFuture<std::optional<SavedIndexForAdoption>> reading = m_file.takeRead();
    // What the library store holds now, for the dictionaries the adoption
    // makes from the records, taken in the same turn as the file is read.
    Libraries stored = currentStoredLibraries();
    stored.removeIf([&libraryPaths](const auto &it) { return !libraryPaths.contains(it.key()); });
    QFuture<QList<LibraryContribution>> contributing = QtConcurrent::run([stored] {
        QList<LibraryContribution> libraries;
        libraries.reserve(stored.size());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            libraries.append(ReverseIndexBuilder::contribution(it.key(), it.value(), false));
        return libraries;
    });
    const QString expected = co_await expectedHash;
    std::optional<SavedIndexForAdoption> saved = co_await reading;
    reading = {}; // the result store would share the dictionary (see buildIndexAsync)
    QList<LibraryContribution> libraries = co_await contributing;
    contributing = {};
    if (!saved || saved->snapshotHash != expected) {
        m_turn.signal();
        co_return false;
    }

    const QString savedHash = saved->snapshotHash;
    QFuture<std::optional<ReverseIndexData>> adopting =
        QtConcurrent::run([keys = std::move(saved->primaryIndex), stable = std::move(saved->stableKeyIndex.index),
                           libraries = std::move(libraries)]() mutable {
            // Moved in: the adoption changes the references in place, which
            // a second holder of the dictionary would turn into a copy.
            return ReverseIndexData::adopt(keys, std::move(stable), libraries);
        });
    saved.reset();
    std::optional<ReverseIndexData> data = co_await adopting;
    adopting = QFuture<std::optional<ReverseIndexData>>(); // see buildIndexAsync
    if (!data) {
        m_turn.signal();
        co_return false;
    }
    installIndex(std::move(*data), LibrarySnapshotID{savedHash});
    m_indexedLibraryPaths = libraryPaths;
    logLine(QStringLiteral("📇 [CrossAnalysis:Phase-C] 디스크 인덱스 로드 성공: ") +
            QString::number(m_index.primaryIndex().size()) + QStringLiteral("개 경로, ") +
            QString::number(m_index.referenceCount()) + QStringLiteral("개 참조 (snapshot=") +
            savedHash.left(8) + QStringLiteral("...)"));
    m_turn.signal();
    co_return true;
}

void CrossAnalysisService::schedulePersist()
{
    if (m_factoryResetInProgress)
        return;
    m_file.schedulePersist();
}

QCoro::Task<> CrossAnalysisService::persistIndex()
{
    // An update after the factory reset makes the index meaningful again;
    // writing it then would bring back a file the reset removes.
    if (!m_hasMeaningfulIndex || m_factoryResetInProgress)
        co_return;
    const ReverseIndexPersistence::Snapshot snapshot{m_index.primaryIndex(), m_index.stableKeyIndex(),
                                                     m_index.indexedLibraries(), m_clock.now()};
    QFuture<SerialFileWriter::Result> writing = m_file.writeAsync(snapshot);
    const SerialFileWriter::Result result = co_await writing;
    if (!result)
        logLine(QStringLiteral("❌ [CrossAnalysis:Phase-C] persist 실패: ") + result.error());
}

void CrossAnalysisService::flushNow()
{
    m_file.cancelPersist();
    if (!m_hasMeaningfulIndex || m_factoryResetInProgress)
        return;
    const ReverseIndexPersistence::Snapshot snapshot{m_index.primaryIndex(), m_index.stableKeyIndex(),
                                                     m_index.indexedLibraries(), m_clock.now()};
    const SerialFileWriter::Result result = m_file.writeNow(snapshot);
    if (!result)
        logLine(QStringLiteral("❌ [CrossAnalysis:Phase-C] willTerminate flush 실패: ") + result.error());
}

void CrossAnalysisService::prepareForFactoryReset()
{
    m_file.dropPrefetch();
    m_hasMeaningfulIndex = false;
    m_factoryResetInProgress = true;
    m_file.cancelPersist();
    m_flushAtTermination = false;
}

void CrossAnalysisService::clearIndex()
{
    // A read begun before the file goes must not be adopted after it.
    m_file.dropPrefetch();
    m_file.cancelPersist();
    applySerially([this] {
        m_index = ReverseIndexData();
        setSnapshotID({});
        m_hasMeaningfulIndex = false;
        // In order with the writes already asked for, so none lands after it.
        m_file.removeAsync();
    });
}

bool CrossAnalysisService::hasPendingPersist() const
{
    return m_file.hasPendingPersist();
}

} // namespace rc
