#include "storage/FileAnalysisStorageManager.h"

#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "storage/LibraryStoreStamp.h"
#include "storage/PerFileStoreImpl.h"
#include "storage/VolumeKeyedRecords.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kFileAnalysisStorageManagerTag = QStringLiteral("FileAnalysisStorage");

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
      m_store(storageFileName(), kFileAnalysisStorageManagerTag, QStringLiteral("파일 분석 저장소"),
              PerFileStore<StoredFileAnalysis>::OnLoad::keepSaved)
{
    // One removal after another, in the order they were asked for.
    m_removals.setMaxThreadCount(1);
}

FileAnalysisStorageManager::~FileAnalysisStorageManager() = default;

QCoro::Task<StoredFileAnalyses> FileAnalysisStorageManager::loadAsync()
{
    return m_store.loadAsync(this);
}

void FileAnalysisStorageManager::waitForPendingWrites()
{
    m_removals.waitForDone(); // a removal running asks for its write at its end
    m_store.waitForPendingWrites();
}

// ---- saving ----------------------------------------------------------------------

void FileAnalysisStorageManager::saveAnalysis(const QString &fileURL, const QDateTime &fileModificationDate,
                                              const FolderAnalysisResult &result)
{
    if (m_store.factoryResetInProgress())
        return;
    {
        QMutexLocker lock(&m_store.lock());
        m_store.ensureLoadedLocked();
    }
    const QString key = volumeKeyOrPath(fileURL);
    StoredFileAnalysis record;
    record.describeFile(fileURL, fileModificationDate, m_clock.now());
    record.analysisResult = result;

    QMutexLocker lock(&m_store.lock());
    std::optional<StoredFileAnalyses> &memory = m_store.memory();
    if (!memory)
        return; // emptied meanwhile (deleted, or reset for the factory reset)
    memory->insert(key, std::move(record));
    m_store.writeLocked();
}

void FileAnalysisStorageManager::saveAnalysesBatch(const QList<FileAnalysisBatchItem> &items)
{
    if (m_store.factoryResetInProgress() || items.isEmpty())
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

    QMutexLocker lock(&m_store.lock());
    std::optional<StoredFileAnalyses> &memory = m_store.memory();
    if (!memory)
        memory = StoredFileAnalyses{};
    memory->reserve(memory->size() + items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        memory->insert(items.at(i).stableKey, std::move(records[i]));
}

// ---- lookups -----------------------------------------------------------------------

std::optional<StoredFileAnalysis> FileAnalysisStorageManager::validAnalysis(const QString &fileURL,
                                                                            const QDateTime &currentModificationDate)
{
    return m_store.validRecordFor(fileURL, [&](const StoredFileAnalysis &record) {
        return isRecordValid(record, currentModificationDate);
    });
}

bool FileAnalysisStorageManager::isRecordValid(const StoredFileAnalysis &record,
                                               const QDateTime &currentModificationDate,
                                               const std::optional<QDateTime> &referenceDate)
{
    if (!record.matchesFileDate(currentModificationDate))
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
    QMutexLocker lock(&m_store.lock());
    m_store.ensureLoadedLocked();
    if (std::optional<StoredFileAnalyses> &memory = m_store.memory()) {
        if (const std::optional<QString> key = makeVolumeKey(fileURL))
            memory->remove(*key);
        memory->remove(fileURL);
    }
    m_store.writeLocked();
}

qsizetype FileAnalysisStorageManager::removeUnderFolderLocked(const QString &folderPath, const KeptPath &keep)
{
    std::optional<StoredFileAnalyses> &memory = m_store.memory();
    if (!memory)
        return 0;
    const QString folder = standardizedPath(folderPath);
    // By the record's path, not its key: volume keys and path keys alike.
    return memory->removeIf([&](const StoredFileAnalyses::iterator &it) {
        const QString &path = it.value().filePath;
        return isSameOrInside(path, folder) && !(keep && keep(path));
    });
}

void FileAnalysisStorageManager::removeAnalyses(const QString &folderPath, const KeptPath &keep)
{
    QMutexLocker lock(&m_store.lock());
    m_store.ensureLoadedLocked();
    removeUnderFolderLocked(folderPath, keep);
    m_store.writeLocked();
}

QCoro::Task<> FileAnalysisStorageManager::removeAnalysesAsync(QString folderPath, KeptPath keep)
{
    QPointer<FileAnalysisStorageManager> self(this);
    bool batchOnly = false;
    {
        QMutexLocker lock(&m_store.lock());
        if (!m_store.memory())
            co_return; // nothing loaded: neither the file nor memory is touched
        batchOnly = !m_store.hasLoadedFromDisk();
    }
    if (batchOnly) {
        // The file's records under the folder must go as well, and the write
        // below must not drop the file's other records.
        const StoredFileAnalyses loaded = co_await loadAsync();
        Q_UNUSED(loaded);
        if (!self)
            co_return;
    }
    // Looking through a large folder's records and freeing them took the
    // main thread 40 to 60 ms (50,000 files). `keep` holds copies of what it
    // reads, so it may run there too; the store outlives the task (its
    // destruction waits for m_removals).
    QFuture<void> removing = QtConcurrent::run(&m_removals, [this, folderPath = std::move(folderPath),
                                                             keep = std::move(keep)] {
        QMutexLocker lock(&m_store.lock());
        if (!m_store.memory() || !m_store.hasLoadedFromDisk())
            return; // deleted or reset meanwhile
        if (removeUnderFolderLocked(folderPath, keep) == 0)
            return;
        m_store.writeLocked();
    });
    co_await removing;
}

void FileAnalysisStorageManager::deleteStorageFile()
{
    m_store.deleteFile();
}

void FileAnalysisStorageManager::prepareForFactoryReset()
{
    m_store.prepareForFactoryReset();
}

} // namespace rc
