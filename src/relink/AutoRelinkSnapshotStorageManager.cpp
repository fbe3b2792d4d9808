#include "relink/AutoRelinkSnapshotStorageManager.h"

#include "core/BookmarkResolution.h"
#include "core/Log.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"
#include "platform/EntryRemoval.h"
#include "storage/TerminationFlush.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

AutoRelinkSnapshotStorageManager &AutoRelinkSnapshotStorageManager::shared()
{
    static auto *instance = new AutoRelinkSnapshotStorageManager();
    return *instance;
}

AutoRelinkSnapshotStorageManager::AutoRelinkSnapshotStorageManager(Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
    m_writer.setMaxThreadCount(1);
    TerminationFlush::shared().add(this, [this] {
        if (m_terminateObserver && !m_factoryResetInProgress)
            flushNow();
    });
}

AutoRelinkSnapshotStorageManager::~AutoRelinkSnapshotStorageManager()
{
    if (m_pendingSaveTask)
        m_pendingSaveTask->cancel();
    m_writer.waitForDone();
}

QString AutoRelinkSnapshotStorageManager::snapshotKey(const QString &libraryPath)
{
    return sha256Hex(libraryPath).left(16);
}

QString AutoRelinkSnapshotStorageManager::folderPath()
{
    return storageFileURL(storageDirName());
}

QString AutoRelinkSnapshotStorageManager::filePath(const QString &libraryPath)
{
    return folderPath() + u'/' + snapshotKey(libraryPath) + QStringLiteral(".json");
}

void AutoRelinkSnapshotStorageManager::saveSnapshot(const QString &libraryPath,
                                                    const AutoRelinkPreprocessSnapshot &snapshot)
{
    if (m_factoryResetInProgress)
        return;
    m_lruCache.setValue(libraryPath, snapshot, kEntryCost);
    m_pendingSaves.insert(libraryPath, snapshot);
    schedulePersist();
}

namespace {

std::optional<AutoRelinkPreprocessSnapshot> readSnapshotFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    json::Decoded<AutoRelinkPreprocessSnapshot> decoded =
        AutoRelinkPreprocessSnapshot::fromJson(document.object(), QString());
    if (!decoded)
        return std::nullopt;
    return *std::move(decoded);
}

} // namespace

QCoro::Task<std::optional<AutoRelinkPreprocessSnapshot>> AutoRelinkSnapshotStorageManager::loadSnapshot(
    QString libraryPath)
{
    std::optional<AutoRelinkPreprocessSnapshot> cached = m_lruCache.value(libraryPath);
    if (cached)
        co_return cached;
    QPointer<AutoRelinkSnapshotStorageManager> self(this);
    QFuture<std::optional<AutoRelinkPreprocessSnapshot>> reading =
        QtConcurrent::run(&readSnapshotFile, filePath(libraryPath));
    std::optional<AutoRelinkPreprocessSnapshot> read = co_await reading;
    if (read && self)
        self->m_lruCache.setValue(libraryPath, *read, kEntryCost);
    co_return read;
}

std::optional<AutoRelinkPreprocessSnapshot> AutoRelinkSnapshotStorageManager::cachedSnapshot(
    const QString &libraryPath)
{
    return m_lruCache.value(libraryPath);
}

void AutoRelinkSnapshotStorageManager::removeSnapshot(const QString &libraryPath)
{
    if (m_factoryResetInProgress)
        return;
    m_lruCache.removeValue(libraryPath);
    m_pendingSaves.remove(libraryPath);
    const QString path = filePath(libraryPath);
    runOnWriter([path] { QFile::remove(path); });
}

void AutoRelinkSnapshotStorageManager::clearAll()
{
    if (m_pendingSaveTask) {
        m_pendingSaveTask->cancel();
        m_pendingSaveTask.reset();
    }
    m_pendingSaves.clear();
    m_lruCache.removeAll();
    const QString folder = folderPath();
    // The one removal: a snapshot folder that has become a link goes as the
    // link, never with what it leads to.
    runOnWriter([folder] { (void)platform::removeEntry(folder); });
}

void AutoRelinkSnapshotStorageManager::factoryReset()
{
    m_factoryResetInProgress = true;
    m_terminateObserver = false;
    clearAll();
}

void AutoRelinkSnapshotStorageManager::flushNow()
{
    if (m_pendingSaveTask) {
        m_pendingSaveTask->cancel();
        m_pendingSaveTask.reset();
    }
    if (m_pendingSaves.isEmpty())
        return;
    const Batch batch = std::exchange(m_pendingSaves, {});
    // A batch already on the writer thread goes first, so the newest
    // snapshots are the ones that stay.
    m_writer.waitForDone();
    writeBatch(batch, QStringLiteral("❌ [AutoRelinkSnapshot] willTerminate flush 실패: "));
}

void AutoRelinkSnapshotStorageManager::waitForFileWork()
{
    m_writer.waitForDone();
}

void AutoRelinkSnapshotStorageManager::schedulePersist()
{
    if (m_pendingSaveTask)
        m_pendingSaveTask->cancel();
    CancellationToken token;
    m_pendingSaveTask = token;
    persistAfterDelay(token); // detached; holds the store weakly
}

QCoro::Task<> AutoRelinkSnapshotStorageManager::persistAfterDelay(CancellationToken token)
{
    QPointer<AutoRelinkSnapshotStorageManager> self(this);
    Clock &clock = m_clock;
    const bool slept = co_await clock.sleep(kPersistDelay, token);
    if (!slept || token.isCancelled() || !self)
        co_return;
    co_await self->persistPendingSaves();
}

QCoro::Task<> AutoRelinkSnapshotStorageManager::persistPendingSaves()
{
    if (m_pendingSaves.isEmpty())
        co_return;
    const Batch batch = std::exchange(m_pendingSaves, {});
    QPointer<AutoRelinkSnapshotStorageManager> self(this);
    QFutureInterface<bool> promise;
    promise.reportStarted();
    QFuture<bool> done = promise.future();
    runOnWriter([batch, promise]() mutable {
        const bool ok = writeBatch(batch, QStringLiteral("❌ [AutoRelinkSnapshot] persist 실패: "));
        promise.reportResult(ok);
        promise.reportFinished();
    });
    const bool ok = co_await done;
    if (self)
        emit self->persisted(ok);
}

bool AutoRelinkSnapshotStorageManager::writeBatch(const Batch &batch, const QString &failurePrefix)
{
    if (std::expected<void, QString> made = ensureStorageDirectory(); !made) {
        logLine(failurePrefix + made.error());
        return false;
    }
    // A failure to make the folder shows as the first write's failure.
    QDir().mkpath(folderPath());
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
        const QByteArray bytes = QJsonDocument(it.value().toJson().toObject()).toJson(QJsonDocument::Compact);
        if (std::expected<void, QString> written = writeFileAtomically(filePath(it.key()), bytes); !written) {
            logLine(failurePrefix + written.error());
            return false;
        }
    }
    return true;
}

void AutoRelinkSnapshotStorageManager::runOnWriter(std::function<void()> work)
{
    m_writer.start(std::move(work));
}

} // namespace rc
