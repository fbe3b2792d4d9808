#include "storage/FileAnalysisStorageManager.h"

#include "core/Log.h"
#include "core/StandardizedPath.h"
#include "storage/LibraryStoreStamp.h"
#include "storage/StorageFacade.h"
#include "storage/VolumeKeyedRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kTag = QStringLiteral("FileAnalysisStorage");

QString folderPrefix(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

FileAnalysisStorageManager &FileAnalysisStorageManager::shared()
{
    static FileAnalysisStorageManager instance(Clock::system(), newestLibraryStoredAt);
    // First use may come from a worker; the library store is read on the
    // main thread, so that is where the store lives.
    static const bool onMainThread = [] {
        if (QCoreApplication *app = QCoreApplication::instance(); app && instance.thread() != app->thread())
            instance.moveToThread(app->thread());
        return true;
    }();
    Q_UNUSED(onMainThread);
    return instance;
}

QString FileAnalysisStorageManager::storageFileName()
{
    return QStringLiteral("file_analysis_storage.json");
}

FileAnalysisStorageManager::FileAnalysisStorageManager(Clock &clock, LibraryStampReader libraryStamp, QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_readLibraryStamp(libraryStamp ? std::move(libraryStamp) : LibraryStampReader(newestLibraryStoredAt)),
      m_path(storageFileURL(storageFileName())),
      m_writer(m_path, kTag, QStringLiteral("파일 분석 저장소 저장 실패: "))
{
}

FileAnalysisStorageManager::~FileAnalysisStorageManager()
{
    m_writer.waitForIdle();
    QMutexLocker lock(&m_lock);
    m_load.waitIfRunning();
}

// ---- loading -------------------------------------------------------------------

FileAnalysisStorageManager::LoadOutcome FileAnalysisStorageManager::loadFromDisk(const QString &path, LoadRoad road)
{
    LoadOutcome outcome;
    outcome.read = readRecordFile<StoredFileAnalysis>(path, [](const QString &key, const json::DecodeError &error) {
        logLine(QStringLiteral("⚠️ 파일 분석 저장소 항목 건너뜀: %1 (%2)").arg(key, error.toString()));
    });
    if (outcome.read.status == RecordFileRead<StoredFileAnalysis>::Status::unreadable) {
        logLine((road == LoadRoad::synchronous ? QStringLiteral("파일 분석 저장소 로드 실패: ")
                                               : QStringLiteral("파일 분석 저장소 비동기 로드 실패: "))
                + outcome.read.error);
        return outcome;
    }
    outcome.migrated =
        migrateToVolumeKeys(outcome.read.records, QStringLiteral("🔄 파일 분석 저장소 마이그레이션 완료: "));
    outcome.keysChanged = keysChanged(outcome.read.records, outcome.migrated);
    return outcome;
}

void FileAnalysisStorageManager::mergeLoadedLocked(const LoadOutcome &outcome)
{
    if (outcome.read.status == RecordFileRead<StoredFileAnalysis>::Status::unreadable)
        m_writer.markFileUnreadable();
    if (!m_memory) {
        m_memory = outcome.migrated;
    } else {
        // Records saved before the load are newer than the file's.
        for (auto it = outcome.migrated.cbegin(); it != outcome.migrated.cend(); ++it)
            if (!m_memory->contains(it.key()))
                m_memory->insert(it.key(), it.value());
    }
    m_hasLoadedFromDisk = true;
}

void FileAnalysisStorageManager::ensureLoadedLocked()
{
    // Also in the batch-only state (records present, file not read): a write
    // made from there would drop every record of the file.
    if (m_hasLoadedFromDisk)
        return;
    if (m_load.isRunning()) {
        // A background load is reading the file: take its result rather than
        // reading a second time. It touches none of the store, so waiting
        // for it with the lock held cannot deadlock.
        mergeLoadedLocked(m_load.takeRunning());
        return;
    }
    const LoadOutcome outcome = loadFromDisk(m_path, LoadRoad::synchronous);
    mergeLoadedLocked(outcome);
    if (outcome.keysChanged && !m_factoryResetInProgress.load())
        startWriteLocked();
}

QCoro::Task<StoredFileAnalyses> FileAnalysisStorageManager::loadAsync()
{
    QPointer<FileAnalysisStorageManager> self(this);
    for (;;) {
        InFlightLoad<LoadOutcome>::Ticket ticket;
        {
            QMutexLocker lock(&m_lock);
            if (m_hasLoadedFromDisk && m_memory) {
                // QCoro's return_value moves from a non-const lvalue: hand it a copy.
                StoredFileAnalyses copy = *m_memory;
                co_return copy;
            }
            ticket = m_load.join([this] {
                return QtConcurrent::run(&FileAnalysisStorageManager::loadFromDisk, m_path, LoadRoad::background);
            });
        }
        const LoadOutcome outcome = co_await ticket.future;
        if (!self)
            co_return StoredFileAnalyses{};
        QMutexLocker lock(&m_lock);
        if (!m_load.finish(ticket))
            continue; // deleted or reset while reading: what was read is gone
        if (!m_hasLoadedFromDisk)
            mergeLoadedLocked(outcome);
        co_return m_memory.value_or(outcome.migrated);
    }
}

// ---- writing ---------------------------------------------------------------------

void FileAnalysisStorageManager::startWriteLocked()
{
    // Queued under the lock, so a deletion can never slip in between the
    // snapshot and its write and see the file come back.
    m_writer.write([snapshot = m_memory.value_or(StoredFileAnalyses{})] { return encodeRecordFile(snapshot); });
}

void FileAnalysisStorageManager::waitForPendingWrites()
{
    m_writer.waitForIdle();
}

// ---- saving ----------------------------------------------------------------------

void FileAnalysisStorageManager::saveAnalysis(const QString &fileURL, const QDateTime &fileModificationDate,
                                              const FolderAnalysisResult &result)
{
    if (m_factoryResetInProgress.load())
        return;
    {
        QMutexLocker lock(&m_lock);
        ensureLoadedLocked();
    }
    const QString key = volumeKeyOrPath(fileURL);
    const VolumeFields volume = volumeFieldsOf(fileURL);
    StoredFileAnalysis record;
    record.volumeName = volume.volumeName;
    record.relativePath = volume.relativePath;
    record.filePath = fileURL;
    record.fileModificationDate = fileModificationDate;
    record.storedAt = m_clock.now();
    record.analysisResult = result;

    QMutexLocker lock(&m_lock);
    if (!m_memory)
        return; // emptied meanwhile (deleted, or reset for the factory reset)
    m_memory->insert(key, std::move(record));
    if (!m_factoryResetInProgress.load())
        startWriteLocked();
}

void FileAnalysisStorageManager::saveAnalysesBatch(const QList<FileAnalysisBatchItem> &items)
{
    if (m_factoryResetInProgress.load() || items.isEmpty())
        return;
    const QDateTime batchTime = m_clock.now();
    // Each file is named after its own volume; a batch may cross volumes.
    // The names are asked once per volume root.
    QHash<QString, std::optional<QString>> namesByRoot;
    QList<StoredFileAnalysis> records;
    records.reserve(items.size());
    for (const FileAnalysisBatchItem &item : items) {
        const QString root = volumeRootPath(item.fileURL);
        auto name = namesByRoot.constFind(root);
        if (name == namesByRoot.cend())
            name = namesByRoot.insert(root, cachedVolumeName(item.fileURL));
        StoredFileAnalysis record;
        record.volumeName = *name;
        const qsizetype colon = item.stableKey.indexOf(u':');
        if (colon >= 0 && colon + 1 < item.stableKey.size())
            record.relativePath = item.stableKey.sliced(colon + 1);
        record.filePath = item.fileURL;
        record.fileModificationDate = item.fileModificationDate.value_or(batchTime);
        record.storedAt = batchTime;
        record.analysisResult = item.result;
        records.append(std::move(record));
    }

    QMutexLocker lock(&m_lock);
    if (!m_memory)
        m_memory = StoredFileAnalyses{};
    m_memory->reserve(m_memory->size() + items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        m_memory->insert(items.at(i).stableKey, std::move(records[i]));
}

// ---- lookups -----------------------------------------------------------------------

std::optional<StoredFileAnalysis> FileAnalysisStorageManager::recordUnder(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    if (!m_memory)
        return std::nullopt;
    const auto it = m_memory->constFind(key);
    if (it == m_memory->cend())
        return std::nullopt;
    return *it;
}

std::optional<StoredFileAnalysis> FileAnalysisStorageManager::validAnalysis(const QString &fileURL,
                                                                            const QDateTime &currentModificationDate)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_hasLoadedFromDisk)
            return std::nullopt;
    }
    if (const std::optional<QString> key = makeVolumeKey(fileURL)) {
        if (auto record = recordUnder(*key); record && isRecordValid(*record, currentModificationDate))
            return record;
    }
    if (auto record = recordUnder(fileURL); record && isRecordValid(*record, currentModificationDate))
        return record;
    return std::nullopt;
}

bool FileAnalysisStorageManager::isRecordValid(const StoredFileAnalysis &record,
                                               const QDateTime &currentModificationDate,
                                               const std::optional<QDateTime> &referenceDate)
{
    if (record.version < StoredFileAnalysis::kCurrentVersion)
        return false;
    // msecsTo of an invalid date is 0, which would pass any record.
    if (!currentModificationDate.isValid() || !record.fileModificationDate.isValid())
        return false;
    if (qAbs(record.fileModificationDate.msecsTo(currentModificationDate)) >= 1000)
        return false;
    if (referenceDate)
        return record.storedAt >= *referenceDate;
    const std::optional<std::optional<QDateTime>> stamp = libraryStampForThisThread();
    if (!stamp)
        return false; // the library store has not been read yet: reuse nothing
    return !(*stamp && **stamp > record.storedAt);
}

std::optional<std::optional<QDateTime>> FileAnalysisStorageManager::libraryStampForThisThread()
{
    if (QThread::currentThread() == thread()) {
        refreshLibraryStamp();
        QMutexLocker lock(&m_stampLock);
        return m_libraryStamp;
    }
    // The library store belongs to the main thread: ask for a fresh read
    // there (once, however many workers ask) and answer from the last one.
    if (!m_stampRefreshPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_stampRefreshPosted.store(false);
                refreshLibraryStamp();
            },
            Qt::QueuedConnection);
    }
    QMutexLocker lock(&m_stampLock);
    if (!m_stampKnown)
        return std::nullopt;
    return m_libraryStamp;
}

void FileAnalysisStorageManager::refreshLibraryStamp()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const std::optional<QDateTime> stamp = m_readLibraryStamp();
    QMutexLocker lock(&m_stampLock);
    m_libraryStamp = stamp;
    m_stampKnown = true;
}

// ---- removal ----------------------------------------------------------------------

void FileAnalysisStorageManager::removeAnalysis(const QString &fileURL)
{
    QMutexLocker lock(&m_lock);
    ensureLoadedLocked();
    if (m_memory) {
        if (const std::optional<QString> key = makeVolumeKey(fileURL))
            m_memory->remove(*key);
        m_memory->remove(fileURL);
    }
    if (!m_factoryResetInProgress.load())
        startWriteLocked();
}

qsizetype FileAnalysisStorageManager::removeUnderFolderLocked(const QString &folderPath)
{
    if (!m_memory)
        return 0;
    const QString folder = standardizedPath(folderPath);
    const QString prefix = folderPrefix(folder);
    // By the record's path, not its key: volume keys and path keys alike.
    return m_memory->removeIf([&](const StoredFileAnalyses::iterator &it) {
        const QString &path = it.value().filePath;
        return path == folder || path.startsWith(prefix);
    });
}

void FileAnalysisStorageManager::removeAnalyses(const QString &folderPath)
{
    QMutexLocker lock(&m_lock);
    ensureLoadedLocked();
    removeUnderFolderLocked(folderPath);
    if (!m_factoryResetInProgress.load())
        startWriteLocked();
}

QCoro::Task<> FileAnalysisStorageManager::removeAnalysesAsync(QString folderPath)
{
    QPointer<FileAnalysisStorageManager> self(this);
    bool batchOnly = false;
    {
        QMutexLocker lock(&m_lock);
        if (!m_memory)
            co_return; // nothing loaded: neither the file nor memory is touched
        batchOnly = !m_hasLoadedFromDisk;
    }
    if (batchOnly) {
        // The file's records under the folder must go as well, and the write
        // below must not drop the file's other records.
        const StoredFileAnalyses loaded = co_await loadAsync();
        Q_UNUSED(loaded);
        if (!self)
            co_return;
    }
    QMutexLocker lock(&m_lock);
    if (!m_memory || !m_hasLoadedFromDisk)
        co_return; // deleted or reset meanwhile
    if (removeUnderFolderLocked(folderPath) == 0)
        co_return;
    if (!m_factoryResetInProgress.load())
        startWriteLocked();
}

void FileAnalysisStorageManager::deleteStorageFile()
{
    QMutexLocker lock(&m_lock);
    m_memory.reset();
    m_hasLoadedFromDisk = false;
    m_load.invalidate();
    // A write already queued would put the file back after the removal.
    m_writer.waitForIdle();
    m_writer.forgetUnreadableFile();
    QFile::remove(m_path);
}

void FileAnalysisStorageManager::prepareForFactoryReset()
{
    QMutexLocker lock(&m_lock);
    m_factoryResetInProgress.store(true);
    m_memory.reset();
    m_hasLoadedFromDisk = false;
    m_load.invalidate();
}

} // namespace rc
