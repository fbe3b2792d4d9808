#include "storage/GlobalFileMetadataCache.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "platform/WhenFinished.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"
#include "storage/TerminationFlush.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <vector>

namespace rc {
namespace {

const QString kGlobalFileMetadataCacheTag = QStringLiteral("GlobalFileMetadataCache");

QString storeFailure() { return QStringLiteral("❌ [GlobalFileMetadataCache] 파일 저장 실패: "); }
QString batchFailure() { return QStringLiteral("❌ [GlobalFileMetadataCache] 배치 파일 저장 실패: "); }
QString flushFailure() { return QStringLiteral("❌ [GlobalFileMetadataCache] 명시적 flush 실패: "); }
QString libraryFailure() { return QStringLiteral("❌ [GlobalFileMetadataCache] invalidateLibrary JSON 저장 실패: "); }
QString terminateFailure() { return QStringLiteral("❌ [GlobalFileMetadataCache] willTerminate flush 실패: "); }

// The process-wide lookup table: the one structure of this store that other
// threads touch.
struct LookupTable {
    QMutex lock;
    QHash<QString, StoredFileMetadata> records;
};

LookupTable &lookupTable()
{
    static LookupTable table;
    return table;
}

} // namespace

GlobalFileMetadataCache &GlobalFileMetadataCache::shared()
{
    static GlobalFileMetadataCache instance(Clock::system());
    return instance;
}

GlobalFileMetadataCache::GlobalFileMetadataCache(Clock &clock, QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_path(storageFileURL(storageFileName())),
      m_original(m_path, kGlobalFileMetadataCacheTag),
      m_writer(m_path)
{
    TerminationFlush::shared().add(this, [this] { flushOnTerminate(); });
}

GlobalFileMetadataCache::~GlobalFileMetadataCache() = default;

// ---- keys ----------------------------------------------------------------------

QString GlobalFileMetadataCache::recordKey(const QString &filePath)
{
    const QString absolute = filePath.startsWith(u'/') ? filePath : QDir::currentPath() + u'/' + filePath;
    const QString whole = QFileInfo(absolute).canonicalFilePath();
    if (!whole.isEmpty())
        return whole;
    // A file that is not there (or a dangling link): resolve the deepest
    // folder that exists and keep the rest as given.
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype n = parts.size() - 1; n >= 0; --n) {
        const QString folder = QFileInfo(u'/' + parts.mid(0, n).join(u'/')).canonicalFilePath();
        if (!folder.isEmpty())
            return standardizedPath(folder + u'/' + parts.mid(n).join(u'/'));
    }
    return standardizedPath(absolute);
}

QString GlobalFileMetadataCache::lookupPath(const QString &filePath)
{
    return standardizedPath(filePath);
}

std::optional<StoredFileMetadata> GlobalFileMetadataCache::lookupRecord(const QString &path)
{
    LookupTable &table = lookupTable();
    QMutexLocker lock(&table.lock);
    const auto it = table.records.constFind(path);
    if (it == table.records.cend())
        return std::nullopt;
    return *it;
}

std::optional<StoredFileMetadata> GlobalFileMetadataCache::memoryRecord(const QString &key) const
{
    const auto it = m_memory.constFind(key);
    if (it == m_memory.cend())
        return std::nullopt;
    return *it;
}

// ---- changes -------------------------------------------------------------------

void GlobalFileMetadataCache::storeMetadata(const QString &filePath, qint64 sizeBytes,
                                            const QDateTime &modificationDate,
                                            const std::optional<MediaMetadata> &metadata)
{
    if (m_factoryResetInProgress)
        return;
    const QString key = recordKey(filePath);
    const QDateTime now = m_clock.now();
    const StoredFileMetadata record{StoredFileMetadata::currentVersion, key, sizeBytes, modificationDate, metadata,
                                    now, now};
    // The test comes before the insertion; the key being stored may be among
    // those evicted and is put back right after.
    if (!m_isBatchProcessing && m_memory.size() >= maxMemoryEntries)
        evictOldest();
    m_memory.insert(key, record);
    {
        LookupTable &table = lookupTable();
        QMutexLocker lock(&table.lock);
        table.records.insert(lookupPath(filePath), record);
        table.records.insert(key, record);
    }
    if (m_isBatchProcessing)
        m_batchPendingKeys.insert(key);
    else
        requestWrite(storeFailure());
}

void GlobalFileMetadataCache::evictOldest()
{
    std::vector<std::pair<qint64, QString>> byDate;
    byDate.reserve(size_t(m_memory.size()));
    for (auto it = m_memory.cbegin(); it != m_memory.cend(); ++it)
        byDate.emplace_back(it->modificationDate.toMSecsSinceEpoch(), it.key());
    const size_t count = std::min(byDate.size(), size_t(evictionCount));
    std::nth_element(byDate.begin(), byDate.begin() + qsizetype(count), byDate.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < count; ++i)
        m_memory.remove(byDate[i].second);
    logLine(QStringLiteral("🧹 [GlobalFileMetadataCache] memoryStorage 정리: %1개 제거").arg(count));
}

void GlobalFileMetadataCache::removeMetadata(const QString &filePath)
{
    const QString key = recordKey(filePath);
    m_memory.remove(key);
    {
        LookupTable &table = lookupTable();
        QMutexLocker lock(&table.lock);
        table.records.remove(lookupPath(filePath));
        table.records.remove(key);
    }
    if (m_loadState != LoadState::merged)
        m_removedBeforeMerge.insert(key);
}

qsizetype GlobalFileMetadataCache::invalidateLibrary(const QString &libraryPath)
{
    if (m_factoryResetInProgress)
        return 0;
    // Literal comparison: the path is neither standardized nor resolved. A
    // sibling that merely begins with the same text ("Film.fcpbundle2") stays.
    qsizetype removed = 0;
    for (auto it = m_memory.begin(); it != m_memory.end();) {
        if (isSameOrInside(it.key(), libraryPath)) {
            it = m_memory.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    {
        LookupTable &table = lookupTable();
        QMutexLocker lock(&table.lock);
        for (auto it = table.records.begin(); it != table.records.end();)
            it = isSameOrInside(it.key(), libraryPath) ? table.records.erase(it) : std::next(it);
    }
    if (m_loadState != LoadState::merged)
        m_invalidatedBeforeMerge.append(libraryPath);
    if (removed == 0)
        return 0;
    requestWrite(libraryFailure());
    return removed;
}

void GlobalFileMetadataCache::beginBatchProcessing()
{
    m_isBatchProcessing = true;
    m_batchPendingKeys.clear();
}

void GlobalFileMetadataCache::endBatchProcessing()
{
    m_isBatchProcessing = false;
    if (!m_batchPendingKeys.isEmpty())
        writeBatchToDisk();
    m_batchPendingKeys.clear();
}

void GlobalFileMetadataCache::writeBatchToDisk()
{
    if (!m_batchPendingKeys.isEmpty())
        requestWrite(batchFailure());
}

void GlobalFileMetadataCache::flush()
{
    if (m_factoryResetInProgress || m_memory.isEmpty())
        return;
    requestWrite(flushFailure());
}

void GlobalFileMetadataCache::prepareForFactoryReset()
{
    m_factoryResetInProgress = true;
    m_pendingWrite.reset();
    m_writeAfterMerge.reset();
    m_isBatchProcessing = false;
    m_batchPendingKeys.clear();
    m_memory.clear();
    {
        LookupTable &table = lookupTable();
        QMutexLocker lock(&table.lock);
        table.records.clear();
    }
    // A load still under way must not fill memory again.
    ++m_loadGeneration;
    m_loadState = LoadState::merged;
    forgetChangesBeforeMerge();
}

void GlobalFileMetadataCache::deleteStorageFile()
{
    m_memory.clear();
    {
        LookupTable &table = lookupTable();
        QMutexLocker lock(&table.lock);
        table.records.clear();
    }
    // A write already under way would bring the file back after the removal,
    // with the records the user just cleared.
    m_pendingWrite.reset();
    m_writeAfterMerge.reset();
    m_writer.waitForIdle();
    QFile::remove(m_path);
    m_original.forget();
    // There is no file left to merge: what memory holds from now on is all.
    ++m_loadGeneration;
    m_loadState = LoadState::merged;
    forgetChangesBeforeMerge();
}

void GlobalFileMetadataCache::forgetChangesBeforeMerge()
{
    m_removedBeforeMerge.clear();
    m_invalidatedBeforeMerge.clear();
}

// ---- loading -------------------------------------------------------------------

GlobalFileMetadataCache::LoadedFile GlobalFileMetadataCache::readFile(const QString &path, qsizetype keepNewest)
{
    LoadedFile loaded;
    // Read through the decoder's chunks rather than whole: the file's text is
    // never held in memory at once.
    QFile device(path);
    if (!device.exists())
        return loaded;
    if (!device.open(QIODevice::ReadOnly)) {
        loaded.unreadable = device.errorString();
        return loaded;
    }
    StoredGlobalFileMetadataCache::DecodeReport report;
    auto file = StoredGlobalFileMetadataCache::decodeFile(device, keepNewest, &report);
    if (!file) {
        loaded.unreadable = file.error().toString();
        return loaded;
    }
    loaded.records = std::move(file->files);
    loaded.recordsInFile = report.recordsInFile;
    loaded.skipped = std::move(report.skipped);
    return loaded;
}

void GlobalFileMetadataCache::startLoad()
{
    m_loadState = LoadState::loading;
    const quint64 generation = ++m_loadGeneration;
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    m_loadDone = finished->future();
    m_loadRead = QtConcurrent::run([path = m_path] { return readFile(path, maxMemoryEntries); });
    // The merge always runs from the event loop, never inside this call:
    // whoever started the load gets to finish what it was doing first.
    platform::whenFinished(m_loadRead, this, [this, generation, finished](LoadedFile loaded) {
        applyLoad(generation, std::move(loaded));
        finished->finish();
    });
}

QCoro::Task<> GlobalFileMetadataCache::loadAsync()
{
    if (m_loadState != LoadState::loading)
        startLoad();
    QFuture<void> done = m_loadDone;
    co_await done;
}

void GlobalFileMetadataCache::applyLoad(quint64 generation, LoadedFile loaded)
{
    // A factory reset, a cleared file or the termination write came first.
    if (generation != m_loadGeneration || m_loadState != LoadState::loading)
        return;
    mergeLoaded(std::move(loaded));
}

void GlobalFileMetadataCache::mergeLoaded(LoadedFile loaded)
{
    for (const auto &[key, error] : std::as_const(loaded.skipped))
        logLine(QStringLiteral("⚠️ [GlobalFileMetadataCache] 읽을 수 없는 기록 건너뜀: %1 (%2)").arg(key, error.toString()));
    if (loaded.unreadable) {
        logLine(QStringLiteral("⚠️ [GlobalFileMetadataCache] 저장소 파일을 읽을 수 없음: ") + *loaded.unreadable);
        m_original.fileWasUnreadable();
    }
    m_original.recordsWereSkipped(loaded.skipped.size());

    QHash<QString, StoredFileMetadata> fromFile = std::move(loaded.records);
    for (const QString &key : std::as_const(m_removedBeforeMerge))
        fromFile.remove(key);
    for (const QString &libraryPath : std::as_const(m_invalidatedBeforeMerge)) {
        fromFile.removeIf([&](const auto &it) { return isSameOrInside(it.key(), libraryPath); });
    }
    // What this session stored before the merge is newer than the file.
    QHash<QString, StoredFileMetadata> merged = fromFile;
    for (auto it = m_memory.cbegin(); it != m_memory.cend(); ++it)
        merged.insert(it.key(), it.value());
    {
        LookupTable &table = lookupTable();
        QMutexLocker lock(&table.lock);
        // Records from the file go in under their keys only; entries this
        // session made for the records it holds (aliases too) stay.
        for (auto it = table.records.cbegin(); it != table.records.cend(); ++it)
            if (m_memory.contains(it->filePath))
                fromFile.insert(it.key(), it.value());
        table.records = std::move(fromFile);
    }
    m_memory = std::move(merged);
    forgetChangesBeforeMerge();
    m_loadState = LoadState::merged;

    if (loaded.recordsInFile > maxMemoryEntries)
        logLine(QStringLiteral("⚠️ [GlobalFileMetadataCache] %1개 중 %2개만 메모리에 로드")
                    .arg(loaded.recordsInFile)
                    .arg(maxMemoryEntries));
    if (loaded.recordsInFile > 0)
        logLine(QStringLiteral("✅ [GlobalFileMetadataCache] %1개 파일 메타데이터 로드 완료").arg(m_memory.size()));
    else
        logLine(QStringLiteral("⚠️ [GlobalFileMetadataCache] 저장소 로드 실패 (빈 상태로 시작)"));

    if (m_writeAfterMerge) {
        const QString message = *std::exchange(m_writeAfterMerge, std::nullopt);
        requestWrite(message);
    }
}

// ---- writing -------------------------------------------------------------------

void GlobalFileMetadataCache::requestWrite(const QString &failureMessage)
{
    if (m_factoryResetInProgress)
        return;
    if (m_loadState != LoadState::merged) {
        m_writeAfterMerge = failureMessage;
        if (m_loadState == LoadState::notLoaded)
            startLoad();
        return;
    }
    submitWrite(failureMessage);
}

void GlobalFileMetadataCache::submitWrite(const QString &failureMessage)
{
    if (m_writeInFlight) {
        // Folded: the follow-up takes its snapshot when it starts, so it
        // carries this change and every later one.
        m_pendingWrite = failureMessage;
        return;
    }
    m_writeInFlight = true;
    const QFuture<bool> written = m_writer.writeStreamAsync(encoderForSnapshot())
        .then([failureMessage](const SerialFileWriter::Result &result) {
            if (!result)
                logLine(failureMessage + result.error());
            return result.has_value();
        });
    platform::whenFinished(written, this, [this](bool ok) { onWriteFinished(ok); });
}

void GlobalFileMetadataCache::onWriteFinished(bool ok)
{
    m_writeInFlight = false;
    emit writeFinished(ok);
    if (m_pendingWrite && !m_factoryResetInProgress) {
        const QString message = *std::exchange(m_pendingWrite, std::nullopt);
        submitWrite(message);
    }
}

SerialFileWriter::StreamEncoder GlobalFileMetadataCache::encoderForSnapshot() const
{
    StoredGlobalFileMetadataCache file;
    file.files = m_memory; // implicitly shared: the copy costs nothing until memory changes
    file.storedAt = m_clock.now();
    return [file = std::move(file), original = m_original](QIODevice &device) -> std::expected<void, QString> {
        if (auto kept = original.keepBeforeReplacing(); !kept)
            return std::unexpected(QStringLiteral("읽을 수 없는 기존 파일을 옮기지 못해 쓰지 않음"));
        // Straight into the file, without a buffer of the whole text.
        if (auto written = file.writeFile(device); !written)
            return std::unexpected(written.error().toString());
        return {};
    };
}

void GlobalFileMetadataCache::flushOnTerminate()
{
    if (m_factoryResetInProgress)
        return;
    // This write carries everything; what was still waiting is superseded.
    m_pendingWrite.reset();
    m_writeAfterMerge.reset();
    if (m_memory.isEmpty())
        return;
    if (m_loadState != LoadState::merged) {
        // Never replace the file with only this session's records: finish the
        // load first (the one under way, or a read here when none ran).
        LoadedFile loaded;
        if (m_loadState == LoadState::loading) {
            m_loadRead.waitForFinished();
            loaded = m_loadRead.result();
        } else {
            loaded = readFile(m_path, maxMemoryEntries);
        }
        ++m_loadGeneration; // the load's own continuation, still queued, stands down
        mergeLoaded(std::move(loaded));
    }
    const auto result = m_writer.writeStreamNow(encoderForSnapshot());
    if (!result)
        logLine(terminateFailure() + result.error());
}

void GlobalFileMetadataCache::waitUntilWritten()
{
    while (m_writeInFlight || m_pendingWrite || m_writeAfterMerge || m_loadState == LoadState::loading) {
        if (m_loadState == LoadState::loading)
            m_loadRead.waitForFinished();
        m_writer.waitForIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QThread::yieldCurrentThread();
    }
}

} // namespace rc
