#include "metadata/WaveformCacheStore.h"

#include "core/StandardizedPath.h"
#include "metadata/WaveformCacheKey.h"
#include "metadata/WaveformExtractor.h"
#include "platform/EntryRemoval.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

qint64 costOf(const WaveformData &data)
{
    return 4 * data.peaks.size();
}

} // namespace

WaveformCacheStore &WaveformCacheStore::shared()
{
    static WaveformCacheStore store;
    return store;
}

WaveformCacheStore::WaveformCacheStore(Options options, QObject *parent)
    : QObject(parent),
      m_folder(options.folder.isEmpty() ? storageFileURL(storageDirName()) : options.folder),
      m_extractor(options.extractor ? std::move(options.extractor) : Extractor(&extractWaveform)),
      m_writer(m_folder)
{
}

WaveformCacheStore::~WaveformCacheStore()
{
    cancelEveryLoad();
    m_writer.waitForIdle();
}

QString WaveformCacheStore::cacheKey(const FCPMediaFile &file)
{
    return waveformCacheKey(file);
}

QString WaveformCacheStore::recordPath(const QString &key) const
{
    return m_folder + u'/' + key + QStringLiteral(".json");
}

QCoro::Task<std::optional<WaveformData>> WaveformCacheStore::waveform(FCPMediaFile file)
{
    const QString key = cacheKey(file);
    if (auto hit = m_lruCache.value(key))
        co_return hit;
    if (const auto running = m_inFlight.value(key)) {
        QFuture<std::optional<WaveformData>> shared = running->result;
        const std::optional<WaveformData> result = co_await shared;
        co_return result;
    }

    const QString recordFile = recordPath(key);
    const QString mediaPath = file.isSymlink ? GlobalFileMetadataCache::recordKey(file.url) : file.url;
    auto load = std::make_shared<Load>();
    load->clearGeneration = m_clearGeneration;
    load->result = QtConcurrent::run([recordFile, mediaPath, extractor = m_extractor, token = load->token] {
        if (auto stored = loadWaveformFile(recordFile))
            return stored;
        return extractor(mediaPath, valuesPerWaveform, token);
    });
    m_inFlight.insert(key, load);
    QPointer<WaveformCacheStore> self(this);
    QFuture<std::optional<WaveformData>> running = load->result;
    const std::optional<WaveformData> result = co_await running;
    if (!self)
        co_return result;
    // A load that clearAll() or the factory reset overtook keeps nothing.
    if (result && !m_factoryResetInProgress && load->clearGeneration == m_clearGeneration) {
        m_lruCache.setValue(key, *result, costOf(*result));
        saveWaveformFile(recordFile, *result);
    }
    // Only this load's own entry: after a cancel a newer load of the same
    // file may stand under the key, and it must stay shared.
    if (m_inFlight.value(key) == load)
        m_inFlight.remove(key);
    co_return result;
}

QCoro::Task<std::optional<WaveformData>> WaveformCacheStore::cachedWaveform(FCPMediaFile file)
{
    const QString key = cacheKey(file);
    if (auto hit = m_lruCache.value(key))
        co_return hit;
    const QString recordFile = recordPath(key);
    QPointer<WaveformCacheStore> self(this);
    QFuture<std::optional<WaveformData>> reading = QtConcurrent::run([recordFile] { return loadWaveformFile(recordFile); });
    const std::optional<WaveformData> stored = co_await reading;
    if (stored && self)
        m_lruCache.setValue(key, *stored, costOf(*stored));
    co_return stored;
}

void WaveformCacheStore::cancelLoad(const FCPMediaFile &file)
{
    const QString key = cacheKey(file);
    if (const auto load = m_inFlight.take(key))
        load->token.cancel();
}

void WaveformCacheStore::cancelEveryLoad()
{
    const auto loads = std::exchange(m_inFlight, {});
    for (const auto &load : loads)
        load->token.cancel();
}

void WaveformCacheStore::clearAll()
{
    cancelEveryLoad();
    m_lruCache.removeAll();
    ++m_clearGeneration;
    m_writer.runAsync([](const QString &folder) -> SerialFileWriter::Result {
        (void)platform::removeEntry(folder); // a folder that is not there is no error here
        return {};
    });
}

void WaveformCacheStore::resetForFactoryReset()
{
    m_factoryResetInProgress = true;
    clearAll();
}

std::optional<WaveformData> WaveformCacheStore::loadWaveformFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;
    auto decoded = WaveformData::fromJson(document.object(), QString());
    if (!document.isObject() || !decoded || decoded->version != WaveformData::currentVersion)
        return std::nullopt;
    return std::move(*decoded);
}

void WaveformCacheStore::saveWaveformFile(const QString &path, const WaveformData &data)
{
    m_writer.runAsync([path, data](const QString &folder) -> SerialFileWriter::Result {
        if (!ensureStorageDirectory())
            return {};
        QDir().mkpath(folder);
        const QByteArray bytes = QJsonDocument(data.toJson().toObject()).toJson(QJsonDocument::Compact);
        (void)writeFileAtomically(path, bytes); // a failed write leaves the waveform in memory only
        return {};
    });
}

} // namespace rc
