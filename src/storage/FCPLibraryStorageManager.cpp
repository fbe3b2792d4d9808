#include "storage/FCPLibraryStorageManager.h"

#include <algorithm>
#include <utility>

#include "core/Debouncer.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "storage/LibraryStoreFile.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"
#include "storage/TerminationFlush.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kFCPLibraryStorageManagerTag = QStringLiteral("FCPLibraryStorage");

QString decimal(qint64 n)
{
    return QString::number(n);
}

// The bundle's name with its extension, also for a path that ends with "/".
QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.section(u'/', -1);
}

// Lexical: "." and ".." segments go, symbolic links stay unresolved.
QString cleanLibraryPath(const QString &path)
{
    return QDir::cleanPath(path);
}

} // namespace

FCPLibraryStorageManager &FCPLibraryStorageManager::shared()
{
    static FCPLibraryStorageManager store(Clock::system(), P2RestartProfiler::shared());
    return store;
}

FCPLibraryStorageManager::FCPLibraryStorageManager(Clock &clock, P2RestartProfiler &profiler, QObject *parent)
    : QObject(parent),
      m_profiler(profiler),
      m_persistDebouncer(std::make_unique<Debouncer>(
          kPersistDelay, [this] { flushPendingPersist(); }, clock)),
      m_writer(storageFileURL(QString::fromLatin1(kStorageFileName))),
      m_original(m_writer.path(), kFCPLibraryStorageManagerTag)
{
    // The loaded dictionary is written once more at termination, also when
    // nothing is pending.
    TerminationFlush::shared().add(this, [this] {
        if (m_terminationFlushRegistered && !m_factoryResetInProgress)
            flushNow();
    });
}

FCPLibraryStorageManager::~FCPLibraryStorageManager()
{
    m_hydrationToken.cancel();
}

QString FCPLibraryStorageManager::storagePath() const
{
    return m_writer.path();
}

// ---- loading ------------------------------------------------------------------

FCPLibraryStorageManager::LoadResult FCPLibraryStorageManager::readAndDecode(const QString &path)
{
    LoadResult out;
    const QString failure = QStringLiteral("저장소 로드 실패 (async): ");
    QFile file(path);
    if (!file.exists())
        return out; // a first start: nothing to say
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(failure + file.errorString());
        out.unreadable = true;
        return out;
    }
    auto content = decodeLibraryFile(file);
    if (!content) {
        logLine(failure + content.error().toString());
        out.unreadable = true;
        return out;
    }
    // A record that does not decode (an old version, a damaged member) costs
    // itself alone; the file keeps it aside until it is replaced.
    for (const json::DecodeError &error : content->skipped)
        logLine(failure + error.toString());
    out.skipped = content->skipped.size();
    out.records = std::move(content->records);
    return out;
}

void FCPLibraryStorageManager::startLoadIfNeeded()
{
    if (m_loadInFlight)
        return;
    profiler().mark(QStringLiteral("loadAsync.fcpLibrary.start"));
    m_loadInFlight = std::make_shared<QFuture<LoadResult>>(QtConcurrent::run(&readAndDecode, storagePath()));
}

void FCPLibraryStorageManager::installLoad(const std::shared_ptr<QFuture<LoadResult>> &load, const LoadResult &result)
{
    if (m_loadInFlight == load)
        m_loadInFlight.reset();
    // Whoever resumes first installs; a dictionary installed meanwhile (an
    // earlier waiter, deleteStorageFile) holds newer saves and stays. After a
    // factory reset nothing comes back.
    if (m_memoryStorage || m_factoryResetInProgress)
        return;
    profiler().mark(QStringLiteral("loadAsync.fcpLibrary.decoded"),
                    {{QStringLiteral("entries"), decimal(result.records.size())}});
    m_memoryStorage = result.records;
    m_hasLoadedFromDisk = true;
    m_lastReadWasIncomplete = result.unreadable || result.skipped > 0;
    if (result.unreadable)
        m_original.fileWasUnreadable();
    else
        m_original.recordsWereSkipped(result.skipped);
}

QCoro::Task<FCPLibraryStorageManager::Records> FCPLibraryStorageManager::loadAsync()
{
    // as_const: QCoro 0.8 moves from a non-const lvalue given to co_return,
    // which would empty the store's own dictionary.
    if (m_memoryStorage)
        co_return std::as_const(*m_memoryStorage);
    startLoadIfNeeded();
    const auto load = m_loadInFlight;
    QPointer<FCPLibraryStorageManager> self(this);
    const QFuture<LoadResult> future = *load;
    const LoadResult result = co_await future;
    if (!self)
        co_return result.records;
    installLoad(load, result);
    co_return m_memoryStorage.value_or(Records());
}

void FCPLibraryStorageManager::loadNowBeforeRemoval()
{
    if (m_memoryStorage || m_factoryResetInProgress)
        return;
    startLoadIfNeeded();
    const auto load = m_loadInFlight;
    // Blocking the main thread like the removal's own write does; the read
    // runs on a pool thread and needs nothing from this one.
    load->waitForFinished();
    installLoad(load, load->result());
    mergePendingUpdates();
}

QCoro::Task<> FCPLibraryStorageManager::preloadAsync()
{
    P2RestartProfiler &prof = profiler();
    if (m_memoryStorage && m_hasLoadedFromDisk) {
        prof.mark(QStringLiteral("preload.fcpLibrary.skip"),
                  {{QStringLiteral("entries"), decimal(m_memoryStorage->size())}});
        co_return;
    }
    prof.begin(QStringLiteral("preload.fcpLibrary"));
    QPointer<FCPLibraryStorageManager> self(this);
    const Records loaded = co_await loadAsync();
    if (!self)
        co_return;
    profiler().end(QStringLiteral("preload.fcpLibrary"), {{QStringLiteral("entries"), decimal(loaded.size())}});
}

// ---- hydration -----------------------------------------------------------------

void FCPLibraryStorageManager::startHydrationIfNeeded()
{
    if (m_hydrating)
        return;
    m_hydrating = true;
    hydrateFromDisk(); // detached; ends on its own
}

QCoro::Task<> FCPLibraryStorageManager::hydrateFromDisk()
{
    QPointer<FCPLibraryStorageManager> self(this);
    const CancellationToken token = m_hydrationToken;
    co_await loadAsync();
    if (!self || token.isCancelled())
        co_return;
    mergePendingUpdates();
    m_hydrating = false;
}

void FCPLibraryStorageManager::mergePendingUpdates()
{
    if (m_pendingUpdates.isEmpty() || !m_memoryStorage)
        return;
    // From the dictionary held now, not the one the load returned: saves that
    // reached memory after the install already dropped their pending record.
    Records merged = *m_memoryStorage;
    for (auto it = m_pendingUpdates.cbegin(); it != m_pendingUpdates.cend(); ++it)
        merged.insert(it.key(), it.value());
    m_pendingUpdates.clear();
    replaceAllLibraryData(std::move(merged));
}

void FCPLibraryStorageManager::replaceAllLibraryData(Records records)
{
    if (m_factoryResetInProgress)
        return;
    cancelPendingPersist();
    QList<LRUCache<QString, StoredLibraryData>::Item> changed;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (m_memoryStorage) {
            const auto old = m_memoryStorage->constFind(it.key());
            if (old != m_memoryStorage->cend() && old->storedAt == it->storedAt)
                continue;
        }
        changed.append({it.key(), it.value(), kLruCost});
    }
    m_memoryStorage = std::move(records);
    const bool anyChanged = !changed.isEmpty();
    m_lruCache.setValues(std::move(changed));
    if (anyChanged && !writeToDisk(*m_memoryStorage))
        logLine(QStringLiteral("🔴 JSON 저장소 저장 실패: 메모리 저장소만 유지됨"));
}

// ---- saves and lookups ---------------------------------------------------------

void FCPLibraryStorageManager::saveLibraryData(const QString &path, const StoredLibraryData &record)
{
    if (m_factoryResetInProgress)
        return;
    m_lruCache.setValue(path, record, kLruCost);
    if (m_memoryStorage) {
        m_memoryStorage->insert(path, record);
        // Between a load's install and the hydration merge a pending record of
        // this path is older than this one; the merge must not bring it back.
        m_pendingUpdates.remove(path);
        schedulePersist(path);
    } else {
        m_pendingUpdates.insert(path, record);
        startHydrationIfNeeded();
    }
}

std::optional<StoredLibraryData> FCPLibraryStorageManager::libraryData(const QString &path)
{
    if (const auto it = m_pendingUpdates.constFind(path); it != m_pendingUpdates.cend())
        return *it;
    if (m_memoryStorage) {
        if (const auto it = m_memoryStorage->constFind(path); it != m_memoryStorage->cend())
            return *it;
    }
    if (auto cached = m_lruCache.value(path))
        return cached;
    if (!m_hasLoadedFromDisk)
        startHydrationIfNeeded();
    return std::nullopt;
}

QCoro::Task<std::optional<StoredLibraryData>> FCPLibraryStorageManager::libraryDataAsync(QString path)
{
    if (const auto it = m_pendingUpdates.constFind(path); it != m_pendingUpdates.cend())
        co_return *it;
    if (m_memoryStorage) {
        if (const auto it = m_memoryStorage->constFind(path); it != m_memoryStorage->cend())
            co_return *it;
    }
    if (auto cached = m_lruCache.value(path))
        co_return cached;
    const Records loaded = co_await loadAsync();
    if (const auto it = loaded.constFind(path); it != loaded.cend())
        co_return *it;
    co_return std::nullopt;
}

FCPLibraryStorageManager::Records FCPLibraryStorageManager::allLibraryData()
{
    if (m_memoryStorage)
        return *m_memoryStorage;
    if (!m_hasLoadedFromDisk)
        startHydrationIfNeeded();
    return m_pendingUpdates;
}

QCoro::Task<FCPLibraryStorageManager::Records> FCPLibraryStorageManager::allLibraryDataLoaded()
{
    if (!m_memoryStorage) {
        QPointer<FCPLibraryStorageManager> self(this);
        co_await loadAsync();
        if (!self)
            co_return Records();
    }
    Records records = allLibraryData();
    // Until the hydration merges them, saves made before the load wait in
    // the pending records and are newer than the file's.
    for (auto it = m_pendingUpdates.cbegin(); it != m_pendingUpdates.cend(); ++it)
        records.insert(it.key(), it.value());
    co_return records;
}

// ---- persisting ------------------------------------------------------------------

void FCPLibraryStorageManager::cancelPendingPersist()
{
    m_persistDebouncer->cancel();
    m_pendingPersistKeys.clear();
}

void FCPLibraryStorageManager::schedulePersist(const QString &path)
{
    if (m_factoryResetInProgress)
        return;
    m_pendingPersistKeys.insert(path);
    m_persistDebouncer->schedule();
    profiler().mark(QStringLiteral("persist.fcpLibrary.scheduled"), {{QStringLiteral("key"), lastPathComponent(path)}});
}

SerialFileWriter::StreamEncoder FCPLibraryStorageManager::encoderFor(Records snapshot) const
{
    return [snapshot = std::move(snapshot), original = m_original](QIODevice &file) -> std::expected<void, QString> {
        // Runs on the writer thread right before the file is replaced, so the
        // move is ordered with every other write of this file.
        if (auto kept = original.keepBeforeReplacing(); !kept)
            return kept;
        // Straight into the file: a store of hundreds of megabytes is never
        // held as one text besides its records.
        return writeLibraryFile(file, snapshot);
    };
}

QCoro::Task<> FCPLibraryStorageManager::flushPendingPersist()
{
    // Nothing loaded (a caller scheduled a key without a dictionary): writing
    // now could only replace the file with less than it holds.
    if (m_pendingPersistKeys.isEmpty() || !m_memoryStorage) {
        // The debouncer's write may be under way with the records saved
        // before this call: they are on the disk once it has ended.
        const QFuture<SerialFileWriter::Result> earlier =
            m_writer.runAsync([](const QString &) { return SerialFileWriter::Result{}; });
        co_await earlier;
        co_return;
    }
    const Records snapshot = *m_memoryStorage;
    const qsizetype keyCount = m_pendingPersistKeys.size();
    m_pendingPersistKeys.clear();
    QPointer<FCPLibraryStorageManager> self(this);
    const QFuture<SerialFileWriter::Result> write = m_writer.writeStreamAsync(encoderFor(snapshot));
    const SerialFileWriter::Result result = co_await write;
    if (!result)
        logLine(QStringLiteral("JSON 저장소 저장 실패 (debounce flush): ") + result.error());
    if (!self)
        co_return; // an injected profiler need not outlive its store
    profiler().mark(QStringLiteral("persist.fcpLibrary.flushed"), {{QStringLiteral("keys"), decimal(keyCount)},
                                                              {QStringLiteral("totalEntries"), decimal(snapshot.size())}});
}

void FCPLibraryStorageManager::flushNow()
{
    cancelPendingPersist();
    if (m_memoryStorage)
        writeToDisk(*m_memoryStorage);
}

bool FCPLibraryStorageManager::writeToDisk(const Records &records)
{
    const SerialFileWriter::Result result = m_writer.writeStreamNow(encoderFor(records));
    if (!result) {
        logLine(QStringLiteral("JSON 저장소 저장 실패: ") + result.error());
        return false;
    }
    return true;
}

// ---- removals --------------------------------------------------------------------

void FCPLibraryStorageManager::removeLibraryData(const QString &path)
{
    cancelPendingPersist();
    // Before the first load the file's records are not known yet: writing now
    // would drop them, and the load would bring the removed record back.
    loadNowBeforeRemoval();
    m_pendingUpdates.remove(path);
    m_lruCache.removeValue(path);
    if (!m_memoryStorage)
        return;
    m_memoryStorage->remove(path);
    writeToDisk(*m_memoryStorage);
}

QList<FCPLibraryStorageManager::RemovedLibrary> FCPLibraryStorageManager::removeLibraries(const QString &folderPath)
{
    return removeLibraries(folderPath, KeepRecord());
}

QList<FCPLibraryStorageManager::RemovedLibrary> FCPLibraryStorageManager::removeLibraries(const QString &folderPath,
                                                                                         const KeepRecord &keep)
{
    return removeLibraries(QStringList{folderPath}, keep);
}

QList<FCPLibraryStorageManager::RemovedLibrary> FCPLibraryStorageManager::removeLibraries(const QStringList &folderPaths,
                                                                                         const KeepRecord &keep)
{
    cancelPendingPersist();
    QList<RemovedLibrary> removed;
    QStringList folders;
    for (const QString &path : folderPaths)
        if (!path.isEmpty()) // "" names no folder
            folders.append(cleanLibraryPath(path));
    if (folders.isEmpty())
        return removed;
    loadNowBeforeRemoval();
    const auto inside = [&folders](const QString &path) {
        return std::any_of(folders.cbegin(), folders.cend(),
                           [&path](const QString &folder) { return isSameOrInside(path, folder); });
    };
    const auto matches = [&](const QString &key, const StoredLibraryData &record) {
        const bool under = inside(key) || inside(cleanLibraryPath(record.info.url));
        return under && !(keep && keep(key, record));
    };
    const auto take = [&](Records &records) {
        for (auto it = records.begin(); it != records.end();) {
            if (matches(it.key(), it.value())) {
                m_lruCache.removeValue(it.key());
                removed.append({it.key(), it.value()});
                it = records.erase(it);
            } else {
                ++it;
            }
        }
    };
    if (m_memoryStorage)
        take(*m_memoryStorage);
    // Pending records outlive the load only after a factory reset; still,
    // none of them may come back.
    take(m_pendingUpdates);
    if (!removed.isEmpty() && m_memoryStorage)
        writeToDisk(*m_memoryStorage);
    return removed;
}

void FCPLibraryStorageManager::deleteStorageFile()
{
    cancelPendingPersist();
    m_renderCacheValidatedThisLaunch.clear();
    m_memoryStorage = Records();
    m_hasLoadedFromDisk = false;
    m_lruCache.removeAll();
    // After the writes already asked for, so none of them brings the file back.
    m_writer.runNow([](const QString &path) -> SerialFileWriter::Result {
        QFile::remove(path);
        return {};
    });
    // The user asked for the cache to go, unreadable or not.
    m_original.forget();
    m_lastReadWasIncomplete = false;
    if (const auto made = ensureStorageDirectory(); !made)
        logLine(QStringLiteral("저장소 디렉토리 재생성 실패: ") + made.error());
}

void FCPLibraryStorageManager::prepareForFactoryReset()
{
    m_factoryResetInProgress = true;
    m_terminationFlushRegistered = false;
    m_hydrationToken.cancel();
    m_hydrationToken = CancellationToken();
    m_hydrating = false;
    cancelPendingPersist();
    m_renderCacheValidatedThisLaunch.clear();
    m_memoryStorage.reset();
    m_pendingUpdates.clear();
    m_lruCache.removeAll();
    m_hasLoadedFromDisk = false;
}

} // namespace rc
