#include "usage/GlobalFileUsageStorageManager.h"

#include "core/JsonStreamCodec.h"
#include "core/Log.h"
#include "storage/StorageFacade.h"
#include "storage/StoreFile.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace rc {
namespace {

const QString kTag = QStringLiteral("[GlobalFileUsageStorageManager] ");

} // namespace

GlobalFileUsageStorageManager &GlobalFileUsageStorageManager::shared()
{
    static GlobalFileUsageStorageManager instance;
    return instance;
}

GlobalFileUsageStorageManager::GlobalFileUsageStorageManager(QObject *parent)
    : QObject(parent),
      m_writer(storageFileURL(QString::fromLatin1(kStorageFileName)), QStringLiteral("GlobalFileUsageStorage"),
               QStringLiteral("❌ ") + kTag + QStringLiteral("저장소 파일 저장 실패: "))
{
}

GlobalFileUsageStorageManager::~GlobalFileUsageStorageManager()
{
    m_writer.waitForIdle();
}

std::expected<StoredGlobalFileUsage, QString> GlobalFileUsageStorageManager::readSnapshot(const QString &path)
{
    // No existence check first: a missing file is one more failed read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    // The stream reader takes a million paths without building a tree; the
    // tree path decides (and names the fault) whenever it declines.
    auto decoded = json::decodeStreamed<StoredGlobalFileUsage>(bytes);
    if (!decoded)
        return std::unexpected(decoded.error().toString());
    return std::move(*decoded);
}

QCoro::Task<std::optional<StoredGlobalFileUsage>> GlobalFileUsageStorageManager::loadAsync()
{
    if (m_memoryStorage) {
        logLine(QStringLiteral("⚡️ ") + kTag + QStringLiteral("메모리 저장소 히트 (async)"));
        co_return m_memoryStorage;
    }
    const QString path = m_writer.path();
    const quint64 generation = m_saveGeneration;
    QPointer<GlobalFileUsageStorageManager> self(this);
    QFuture<std::optional<StoredGlobalFileUsage>> reading = QtConcurrent::run([path] {
        auto snapshot = readSnapshot(path);
        if (!snapshot) {
            logLine(QStringLiteral("⚠️ ") + kTag + QStringLiteral("저장소 파일 로드 실패 (async): ") + snapshot.error());
            return std::optional<StoredGlobalFileUsage>();
        }
        logLine(QStringLiteral("📁 ") + kTag + QStringLiteral("파일 저장소 히트 (async)"));
        return std::optional<StoredGlobalFileUsage>(std::move(*snapshot));
    });
    std::optional<StoredGlobalFileUsage> loaded = co_await reading;
    if (!self)
        co_return loaded;
    // A save made while the file was read is newer than the file.
    if (m_saveGeneration != generation)
        co_return m_memoryStorage;
    if (loaded)
        m_memoryStorage = loaded;
    co_return loaded;
}

void GlobalFileUsageStorageManager::save(const StoredGlobalFileUsage &snapshot)
{
    if (m_factoryResetInProgress)
        return;
    m_memoryStorage = snapshot;
    ++m_saveGeneration;
    // The writer checks the process-wide reset flag when the write runs and
    // then writes nothing and says nothing; a failure is logged with the
    // failure line above.
    auto size = std::make_shared<qsizetype>(0);
    QFuture<bool> written = m_writer.writeAsync([snapshot, size]() -> std::expected<QByteArray, QString> {
        auto bytes = json::encodeStreamed(snapshot, snapshot.usedFilePaths.size() * 96);
        if (!bytes)
            return std::unexpected(bytes.error().toString());
        *size = bytes->size();
        return std::move(*bytes);
    });
    written.then([size](bool done) {
        if (done)
            logLine(QStringLiteral("💾 ") + kTag + QStringLiteral("저장소 파일 저장 완료: ") +
                    QString::number(*size / 1024) + QStringLiteral(" KB"));
    });
}

void GlobalFileUsageStorageManager::deleteStorage()
{
    m_memoryStorage.reset();
    ++m_saveGeneration; // a load under way must not bring the old file back
    removeStorageFile();
    logLine(QStringLiteral("🗑️ ") + kTag + QStringLiteral("저장소 삭제 완료"));
}

void GlobalFileUsageStorageManager::removeStorageFile()
{
    // In order with the writes already asked for; a missing file is no fault.
    m_writer.removeNow();
}

void GlobalFileUsageStorageManager::prepareForFactoryReset()
{
    m_factoryResetInProgress = true;
    m_memoryStorage.reset();
}

} // namespace rc
