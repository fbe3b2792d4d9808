#include "usage/FileDuplicationTracker.h"

#include "core/Debouncer.h"
#include "usage/BackgroundWork.h"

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
      m_saveDebouncer(std::make_unique<Debouncer>(kSaveDelay, [this] { saveToDisk(); }, clock))
{
    m_updates.setMaxThreadCount(1);
    m_terminateObserver = new QObject(this);
    TerminationFlush::shared().add(m_terminateObserver, [this] {
        if (!m_factoryResetInProgress)
            flushOnTerminate();
    });
    installFileDuplicationView(this);
}

FileDuplicationTracker::~FileDuplicationTracker()
{
    m_updates.waitForDone(); // the operations on their way use the records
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
            QMutexLocker lock(&m_stateLock);
            m_hasLoaded = true;
            m_locationRemovalsBeforeLoad.clear();
            m_folderRemovalsBeforeLoad.clear();
        }
        logLine(QStringLiteral("⚠️ ") + kFileDuplicationTrackerTag + QStringLiteral("저장소 로드 실패 (빈 상태로 시작)"));
        co_return;
    }
    qsizetype count = 0;
    {
        QMutexLocker lock(&m_stateLock);
        // What changed since the last write (before the load, everything
        // recorded) goes over the file's content; its keys stay marked, so
        // the next write carries the merged records.
        for (const QString &key : std::as_const(m_dirtyKeys)) {
            const auto recorded = m_duplications.constFind(key);
            if (recorded == m_duplications.cend())
                continue;
            const auto read = loaded.map.constFind(key);
            loaded.map.insert(key, read == loaded.map.cend()
                                       ? *recorded
                                       : CompactDuplicationRecord(mergedRecord(read->expanded(), recorded->expanded())));
        }
        for (const QString &key : std::as_const(m_deletedKeys))
            loaded.map.remove(key);
        m_duplications = std::move(loaded.map);
        applyRemovalsBeforeLoadLocked();
        m_hasLoaded = true;
        count = m_duplications.size();
    }
    logLine(QStringLiteral("✅ ") + kFileDuplicationTrackerTag + QStringLiteral("JSON 로드 (async): %1개 파일").arg(count));
}

template<typename Matches>
void FileDuplicationTracker::removeMatchingLocationsLocked(Matches matches)
{
    const QStringList keys = m_duplications.keys();
    for (const QString &key : keys) {
        FileDuplicationInfo record = m_duplications.value(key).expanded();
        if (record.locations.removeIf(matches) > 0)
            afterRemovalLocked(key, std::move(record));
    }
}

void FileDuplicationTracker::applyRemovalsBeforeLoadLocked()
{
    for (const LocationRemoval &item : std::as_const(m_locationRemovalsBeforeLoad)) {
        const QString key = duplicationIdentityKey(item.name, item.sizeBytes);
        const auto found = m_duplications.constFind(key);
        if (found == m_duplications.cend())
            continue;
        FileDuplicationInfo record = found->expanded();
        if (record.locations.removeIf([&](const FileLocation &location) {
                return canonicallyEqual(location.absolutePath, item.absolutePath);
            }) > 0)
            afterRemovalLocked(key, std::move(record));
    }
    for (const QString &folder : std::as_const(m_folderRemovalsBeforeLoad))
        removeMatchingLocationsLocked(
            [&](const FileLocation &location) { return isLocationUnderFolder(location.absolutePath, folder); });
    m_locationRemovalsBeforeLoad.clear();
    m_folderRemovalsBeforeLoad.clear();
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

FileDuplicationTracker::TakenChanges FileDuplicationTracker::takeChanges()
{
    QMutexLocker lock(&m_stateLock);
    TakenChanges taken;
    taken.dirty = std::exchange(m_dirtyKeys, {});
    taken.deleted = std::exchange(m_deletedKeys, {});
    taken.map = m_duplications;
    return taken;
}

void FileDuplicationTracker::restoreChanges(const TakenChanges &taken)
{
    QMutexLocker lock(&m_stateLock);
    m_dirtyKeys.unite(taken.dirty);
    m_deletedKeys.unite(taken.deleted);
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
    TakenChanges taken = takeChanges();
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
            restoreChanges(taken);
    }
    releaseOffMainThread(std::move(taken)); // a refresh's 50,000 keys
    co_return written;
}

void FileDuplicationTracker::flushOnTerminate()
{
    m_saveDebouncer->cancel();
    waitForUpdates(); // what was recorded or removed before the end is written
    const TakenChanges taken = takeChanges();
    if (!taken.any())
        return;
    // An emptied map is written too: the records deleted since the last
    // write must not come back at the next start.
    const QString failurePrefix = QStringLiteral("❌ ") + kFileDuplicationTrackerTag + QStringLiteral("willTerminate flush 실패: ");
    const bool written = m_writer.writeStreamNow(encoderFor(taken.map), failurePrefix);
    if (!written)
        restoreChanges(taken);
}

// ---- the entry limit --------------------------------------------------------------------------

void FileDuplicationTracker::enforceEntryLimit(quint64 generation)
{
    // Only records seen in one place go: a record seen in two places or more
    // is a known duplicate, which the next start must still know (a backed-up
    // drive of a million files keeps a million of them). Memory is bounded by
    // the records' compact form, not by forgetting them.
    QStringList single;
    {
        QMutexLocker lock(&m_stateLock);
        if (clearedSinceLocked(generation) || m_duplications.size() <= kMaxDuplicationEntries)
            return;
        for (auto it = m_duplications.cbegin(); it != m_duplications.cend(); ++it)
            if (it->locationCount() < 2)
                single.append(it.key());
    }
    // Dropped in steps, each under its own hold of the lock: trimming 50,000
    // records at once kept every lookup (the page's duplicate answers, on
    // pool threads the window's painting needs too) waiting for tens of ms.
    constexpr qsizetype kStep = 1000;
    for (qsizetype from = 0; from < single.size(); from += kStep) {
        QMutexLocker lock(&m_stateLock);
        if (clearedSinceLocked(generation))
            return;
        for (qsizetype i = from; i < std::min(from + kStep, single.size()); ++i) {
            if (m_duplications.size() <= kTrimmedEntryCount)
                return;
            const auto found = m_duplications.constFind(single.at(i));
            if (found != m_duplications.cend() && found->locationCount() < 2)
                m_duplications.erase(found);
        }
    }
}

// ---- reset and clearing -------------------------------------------------------------------------

void FileDuplicationTracker::prepareForFactoryReset()
{
    delete m_terminateObserver.data();
    {
        QMutexLocker lock(&m_stateLock);
        m_factoryResetInProgress = true;
        m_dirtyKeys.clear();
        m_deletedKeys.clear();
    }
    m_saveDebouncer->cancel();
    {
        QMutexLocker lock(&m_stateLock);
        m_duplications.clear();
    }
    m_lruCache.removeAll();
}

void FileDuplicationTracker::deleteStorageFile()
{
    {
        QMutexLocker lock(&m_stateLock);
        ++m_clearGeneration;
        m_duplications.clear();
        m_lruCache.removeAll();
        m_dirtyKeys.clear();
        m_deletedKeys.clear();
    }
    m_writer.original().forget();
    m_writer.removeNow();
    logLine(QStringLiteral("🗑️ ") + kFileDuplicationTrackerTag + QStringLiteral("JSON 저장소 삭제 완료"));
}

// ---- inspection ----------------------------------------------------------------------------------

QHash<QString, FileDuplicationInfo> FileDuplicationTracker::duplications() const
{
    QMutexLocker lock(&m_stateLock);
    QHash<QString, FileDuplicationInfo> out;
    out.reserve(m_duplications.size());
    for (auto it = m_duplications.cbegin(); it != m_duplications.cend(); ++it)
        out.insert(it.key(), it->expanded());
    return out;
}

qsizetype FileDuplicationTracker::recordCount() const
{
    QMutexLocker lock(&m_stateLock);
    return m_duplications.size();
}

QSet<QString> FileDuplicationTracker::dirtyKeys() const
{
    QMutexLocker lock(&m_stateLock);
    return m_dirtyKeys;
}

QSet<QString> FileDuplicationTracker::deletedKeys() const
{
    QMutexLocker lock(&m_stateLock);
    return m_deletedKeys;
}

bool FileDuplicationTracker::hasPendingSave() const
{
    return m_saveDebouncer->isPending();
}

} // namespace rc
