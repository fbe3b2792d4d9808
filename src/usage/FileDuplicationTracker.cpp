#include "usage/FileDuplicationTracker.h"

#include "core/Debouncer.h"
#include "usage/BackgroundWork.h"
#include "usage/DuplicationUpdates.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "core/ReleaseOffMainThread.h"
#include "core/UnicodeText.h"
#include "usage/DuplicationKeys.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"
#include "storage/StoredFileDuplicationCache.h"
#include "storage/TerminationFlush.h"
#include "platform/MappedFile.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>

#include <algorithm>
#include <vector>

namespace rc {
namespace {

const QString kFileDuplicationTrackerTag = QStringLiteral("[FileDuplicationTracker] ");

struct LoadResult {
    bool ok = false;
    bool unreadable = false; // the file exists but could not be used whole
    qsizetype skipped = 0;
    QHash<QString, CompactDuplicationRecord> map;
};

LoadResult readCache(const QString &path)
{
    LoadResult out;
    // The writer's own form, its records decoded side by side.
    if (auto parallel = CompactFileDuplicationCache::readInParallel(path)) {
        out.ok = true;
        out.map = std::move(parallel->duplications);
        return out;
    }
    // Mapped, and what has been read let go as the reading goes on: at a
    // million records the text (607 MB) no longer stays beside the records
    // (425 MB) made of it.
    auto mapped = platform::MappedFile::open(path);
    if (!mapped) {
        out.unreadable = mapped.error().code != ENOENT;
        return out;
    }
    // Straight from the text when every record in it decodes: a tree of the
    // whole file costs several times the file.
    const QByteArrayView text = mapped->bytes();
    if (auto whole = CompactFileDuplicationCache::readWhole(
            text, [&mapped](qsizetype readUpTo) { mapped->releaseBefore(readUpTo); })) {
        out.ok = true;
        out.map = std::move(whole->duplications);
        return out;
    }
    auto root = json::sharedJSONDecoder().parse(QByteArray::fromRawData(text.data(), text.size()));
    if (!root) {
        out.unreadable = true;
        return out;
    }
    QList<std::pair<QString, json::DecodeError>> skipped;
    auto cache = StoredFileDuplicationCache::fromJson(*root, QString(), &skipped);
    if (!cache) {
        out.unreadable = true;
        return out;
    }
    out.ok = true;
    out.skipped = skipped.size();
    out.map.reserve(cache->duplications.size());
    for (auto it = cache->duplications.cbegin(); it != cache->duplications.cend(); ++it)
        out.map.insert(it.key(), CompactDuplicationRecord(it.value()));
    return out;
}

// A record recorded before the load finished, laid over the one read: its
// locations are upserted into the read record, which keeps its identity
// and creation date.
FileDuplicationInfo mergedRecord(FileDuplicationInfo read, const FileDuplicationInfo &recorded)
{
    for (const FileLocation &location : recorded.locations)
        read.upsertLocation(location, std::max(read.lastUpdated, recorded.lastUpdated));
    return read;
}

} // namespace

FileDuplicationTracker &FileDuplicationTracker::shared()
{
    static FileDuplicationTracker instance;
    return instance;
}

FileDuplicationTracker::FileDuplicationTracker(Clock &clock, QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_writer(storageFileURL(QString::fromLatin1(kStorageFileName)), QStringLiteral("FileDuplicationTracker"),
               QStringLiteral("❌ ") + kFileDuplicationTrackerTag + QStringLiteral("JSON 저장 실패: ")),
      m_saveDebouncer(std::make_unique<Debouncer>(kSaveDelay, [this] { saveToDisk(); }, clock)),
      m_updates(std::make_unique<DuplicationUpdates>(m_records, clock, [this] { scheduleSave(); }))
{
    m_terminateObserver = new QObject(this);
    TerminationFlush::shared().add(m_terminateObserver, [this] {
        if (!m_factoryResetInProgress)
            flushOnTerminate();
    });
    installFileDuplicationView(this);
}

FileDuplicationTracker::~FileDuplicationTracker()
{
    m_updates->waitForUpdates(); // the operations on their way use the records
    if (fileDuplicationView() == this)
        installFileDuplicationView(nullptr);
    m_writer.waitForIdle();
}

// ---- loading ---------------------------------------------------------------------------------

QCoro::Task<> FileDuplicationTracker::loadAsync()
{
    const QString path = m_writer.path();
    QPointer<FileDuplicationTracker> self(this);
    QFuture<LoadResult> loadedRunning = QtConcurrent::run([path] { return readCache(path); });
    LoadResult loaded = co_await loadedRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    if (loaded.unreadable)
        m_writer.original().fileWasUnreadable();
    else
        m_writer.original().recordsWereSkipped(loaded.skipped);
    if (!loaded.ok) {
        {
            QMutexLocker lock(&m_records.mutex);
            m_records.hasLoaded = true;
            m_records.locationRemovalsBeforeLoad.clear();
            m_records.folderRemovalsBeforeLoad.clear();
        }
        logLine(QStringLiteral("⚠️ ") + kFileDuplicationTrackerTag + QStringLiteral("저장소 로드 실패 (빈 상태로 시작)"));
        co_return;
    }
    qsizetype count = 0;
    {
        QMutexLocker lock(&m_records.mutex);
        // What changed since the last write (before the load, everything
        // recorded) goes over the file's content; its keys stay marked, so
        // the next write carries the merged records.
        for (const QString &key : std::as_const(m_records.dirtyKeys)) {
            const auto recorded = m_records.map.constFind(key);
            if (recorded == m_records.map.cend())
                continue;
            const auto read = loaded.map.constFind(key);
            loaded.map.insert(key, read == loaded.map.cend()
                                       ? *recorded
                                       : CompactDuplicationRecord(mergedRecord(read->expanded(), recorded->expanded())));
        }
        for (const QString &key : std::as_const(m_records.deletedKeys))
            loaded.map.remove(key);
        m_records.map = std::move(loaded.map);
        m_records.applyRemovalsBeforeLoadLocked();
        m_records.hasLoaded = true;
        count = m_records.map.size();
    }
    logLine(QStringLiteral("✅ ") + kFileDuplicationTrackerTag + QStringLiteral("JSON 로드 (async): %1개 파일").arg(count));
}

// ---- saving ----------------------------------------------------------------------------------

void FileDuplicationTracker::scheduleSave()
{
    m_saveDebouncer->schedule();
}

void FileDuplicationTracker::flushNow()
{
    if (m_factoryResetInProgress)
        return;
    m_saveDebouncer->cancel();
    saveToDisk();
}

SerialFileWriter::StreamEncoder FileDuplicationTracker::encoderFor(QHash<QString, CompactDuplicationRecord> map) const
{
    CompactFileDuplicationCache cache;
    cache.version = StoredFileDuplicationCache::currentVersion;
    cache.duplications = std::move(map); // implicitly shared: no copy until memory changes
    cache.storedAt = m_clock.now();
    // Straight into the file, record by record: a tree or a text of a
    // million identities costs more than the records themselves.
    return [cache = std::move(cache)](QIODevice &file) -> std::expected<void, QString> {
        if (auto written = cache.writeFile(file); !written)
            return std::unexpected(written.error().toString());
        return {};
    };
}

QCoro::Task<bool> FileDuplicationTracker::saveToDisk()
{
    if (m_factoryResetInProgress)
        co_return false;
    TakenChanges taken = m_records.takeChanges();
    if (!taken.any())
        co_return false; // nothing changed since the last write
    QPointer<FileDuplicationTracker> self(this);
    // The writer holds the only copy of the map: once the update thread has
    // changed the records, that copy is the last one of the old records,
    // freed on the writer's thread.
    QFuture<bool> writtenRunning = m_writer.writeStreamAsync(encoderFor(std::exchange(taken.map, {})));
    const bool written = co_await writtenRunning;
    if (self) {
        // The records are still in memory; their keys go back so the next
        // write carries them (a refusal by the factory reset writes nothing
        // anyway).
        if (!written && !m_factoryResetInProgress && !globalFactoryResetInProgress())
            m_records.restoreChanges(taken);
    }
    releaseOffMainThread(std::move(taken)); // a refresh's 50,000 keys
    co_return written;
}

void FileDuplicationTracker::flushOnTerminate()
{
    m_saveDebouncer->cancel();
    waitForUpdates(); // what was recorded or removed before the end is written
    const TakenChanges taken = m_records.takeChanges();
    if (!taken.any())
        return;
    // An emptied map is written too: the records deleted since the last
    // write must not come back at the next start.
    const QString failurePrefix = QStringLiteral("❌ ") + kFileDuplicationTrackerTag + QStringLiteral("willTerminate flush 실패: ");
    const bool written = m_writer.writeStreamNow(encoderFor(taken.map), failurePrefix);
    if (!written)
        m_records.restoreChanges(taken);
}

// ---- records and removals ------------------------------------------------------------------

QString FileDuplicationTracker::identityKey(const FileIdentity &identity)
{
    return duplicationIdentityKey(identity.name, identity.sizeBytes);
}

void FileDuplicationTracker::recordLocation(const FileIdentity &identity, const FileLocation &location)
{
    if (!m_factoryResetInProgress)
        m_updates->recordLocation(identity, location);
}

QCoro::Task<> FileDuplicationTracker::recordLocations(const QList<IdentifiedLocation> &pairs)
{
    return m_updates->recordLocations(pairs);
}

QCoro::Task<> FileDuplicationTracker::removeIdentities(const QList<FileIdentity> &identities)
{
    return m_updates->removeIdentities(identities);
}

QCoro::Task<> FileDuplicationTracker::removeLocations(const QList<LocationRemoval> &items)
{
    return m_updates->removeLocations(items);
}

QCoro::Task<qsizetype> FileDuplicationTracker::removeLocationsUnderFolder(const QString &folderPath)
{
    return m_updates->removeLocationsUnderFolder(folderPath);
}

QCoro::Task<qsizetype> FileDuplicationTracker::purgeInBundleLocations()
{
    if (m_factoryResetInProgress)
        co_return 0;
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<qsizetype> purging = m_updates->purgeInBundleLocations();
    co_return co_await std::move(purging);
}

void FileDuplicationTracker::purgeInBundleLocationsIfNeeded()
{
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.didPurgeInBundleThisSession)
            return;
        m_records.didPurgeInBundleThisSession = true;
    }
    purgeInBundleLocations(); // lands on the update thread; the caller's lists load meanwhile
}

// ---- reset and clearing -------------------------------------------------------------------------

void FileDuplicationTracker::prepareForFactoryReset()
{
    delete m_terminateObserver.data();
    {
        QMutexLocker lock(&m_records.mutex);
        m_factoryResetInProgress = true;
        m_records.dirtyKeys.clear();
        m_records.deletedKeys.clear();
    }
    m_saveDebouncer->cancel();
    {
        QMutexLocker lock(&m_records.mutex);
        m_records.map.clear();
    }
    m_records.secondLevel.removeAll();
}

void FileDuplicationTracker::deleteStorageFile()
{
    {
        QMutexLocker lock(&m_records.mutex);
        ++m_records.clearGeneration;
        m_records.map.clear();
        m_records.secondLevel.removeAll();
        m_records.dirtyKeys.clear();
        m_records.deletedKeys.clear();
    }
    m_writer.original().forget();
    m_writer.removeNow();
    logLine(QStringLiteral("🗑️ ") + kFileDuplicationTrackerTag + QStringLiteral("JSON 저장소 삭제 완료"));
}

// ---- inspection ----------------------------------------------------------------------------------

QHash<QString, FileDuplicationInfo> FileDuplicationTracker::duplications() const
{
    QMutexLocker lock(&m_records.mutex);
    QHash<QString, FileDuplicationInfo> out;
    out.reserve(m_records.map.size());
    for (auto it = m_records.map.cbegin(); it != m_records.map.cend(); ++it)
        out.insert(it.key(), it->expanded());
    return out;
}

qsizetype FileDuplicationTracker::recordCount() const
{
    QMutexLocker lock(&m_records.mutex);
    return m_records.map.size();
}

QSet<QString> FileDuplicationTracker::dirtyKeys() const
{
    QMutexLocker lock(&m_records.mutex);
    return m_records.dirtyKeys;
}

QSet<QString> FileDuplicationTracker::deletedKeys() const
{
    QMutexLocker lock(&m_records.mutex);
    return m_records.deletedKeys;
}

void FileDuplicationTracker::waitForUpdates()
{
    m_updates->waitForUpdates();
}

void FileDuplicationTracker::waitForPendingWrites()
{
    waitForUpdates();
    m_writer.waitForIdle();
}

bool FileDuplicationTracker::hasPendingSave() const
{
    return m_saveDebouncer->isPending();
}

} // namespace rc
