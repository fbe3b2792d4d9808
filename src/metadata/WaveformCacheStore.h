#pragma once

#include "core/CancellationToken.h"
#include "core/LRUCache.h"
#include "metadata/WaveformData.h"
#include "model/FCPMediaFile.h"
#include "storage/SerialFileWriter.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// The one place where a media file's waveform is asked for: memory (100
// rows, 50 MiB), then a load of the same file already running, then the
// file's record "waveform_cache/<key>.json" in the storage folder, and only
// then the media itself (600 values). What a load finds is kept in memory
// and written to the record. Main thread; file reads, extraction, writes and
// the removal of the folder run on workers.
//
// Writes and the folder's removal run one after another on one writer, in
// the order they were asked for. A load that started before clearAll() or
// the factory reset keeps nothing and writes nothing, so no record of the
// old cache lands after the folder was removed.
class WaveformCacheStore : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(WaveformCacheStore)
public:
    static constexpr qint64 valuesPerWaveform = 600;
    static QString storageDirName() { return QStringLiteral("waveform_cache"); }

    // Reads the waveform of the media file at a path (a link's target already
    // resolved); blocking, on a worker.
    using Extractor = std::function<std::optional<WaveformData>(const QString &mediaPath, qint64 valuesWanted,
                                                                const CancellationToken &token)>;
    struct Options {
        QString folder;      // empty: storageFileURL(storageDirName())
        Extractor extractor; // empty: extractWaveform
    };

    static WaveformCacheStore &shared();
    explicit WaveformCacheStore(Options options = {}, QObject *parent = nullptr);
    ~WaveformCacheStore() override;

    // The waveform, extracting and storing it when nothing is stored.
    // Requests for one file while its load runs share that load.
    QCoro::Task<std::optional<WaveformData>> waveform(FCPMediaFile file);
    // Memory, then the record; never extracts, never writes.
    QCoro::Task<std::optional<WaveformData>> cachedWaveform(FCPMediaFile file);
    // Stops the file's running extraction: its waiting requests get nothing.
    void cancelLoad(const FCPMediaFile &file);
    void clearAll();
    // From now on waveforms are still given but neither kept nor written.
    void resetForFactoryReset();

    static QString cacheKey(const FCPMediaFile &file);
    QString recordPath(const QString &key) const;

    // For tests: whether a load runs for the file, and waiting for writes.
    bool isLoading(const FCPMediaFile &file) const { return m_inFlight.contains(cacheKey(file)); }
    void waitForWrites() { m_writer.waitForIdle(); }
    LRUCache<QString, WaveformData> &memory() { return m_lruCache; }

private:
    struct Load {
        CancellationToken token;
        QFuture<std::optional<WaveformData>> result;
        quint64 clearGeneration = 0;
    };

    static std::optional<WaveformData> loadWaveformFile(const QString &path);
    void saveWaveformFile(const QString &path, const WaveformData &data);
    void cancelEveryLoad();

    QString m_folder;
    Extractor m_extractor;
    LRUCache<QString, WaveformData> m_lruCache{100, 52428800};
    QHash<QString, std::shared_ptr<Load>> m_inFlight;
    bool m_factoryResetInProgress = false;
    quint64 m_clearGeneration = 0;
    SerialFileWriter m_writer;
};

} // namespace rc
