#pragma once

#include "core/Clock.h"
#include "model/FCPLibraryInfo.h"
#include "platform/FileEventStream.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class FCPLibraryRecordRefresh;
class FCPLibraryStorageManager;
class GlobalFileMetadataCache;
class LibraryEventBus;
class VolumeEventService;

// Keeps the render statistics and basic figures of the one library the
// libraries page shows current: it watches the bundle and its external cache
// and media roots, works out from the changed paths which of the two sets can
// have changed, remeasures that set after a quiet delay (off the main thread),
// publishes it and writes it back into the library's stored record.
//
// Main thread only. Results measured for a library that is no longer watched
// are dropped. While suspendCount() is above 0 (file moves in progress) event
// batches are held back, and applied once the count returns to 0.
class FCPLibraryWatcher : public QObject
{
    Q_OBJECT
public:
    enum class WatchedChangeType { renderCache, originalMedia, eventStructure, libraryRoot };

    static constexpr std::chrono::milliseconds kDebounceInterval{500};
    static constexpr std::chrono::milliseconds kBasicInfoDelay{1000};
    static constexpr std::chrono::milliseconds kBasicInfoDelayOnNAS{10000};

    static const QStringList &cacheFolderNames();
    static const QStringList &originalMediaFolderNames();
    static const QStringList &watchedFolderNames();
    static const QStringList &mediaRootFolderNames();
    static const QSet<QString> &watchedMediaExtensions();

    // Each must outlive the watcher.
    struct Services {
        FCPLibraryStorageManager &store;
        GlobalFileMetadataCache &metadataCache;
        LibraryEventBus &eventBus;
        VolumeEventService &volumeEvents;
        Clock &clock;
        // How long the event stream gathers events before it delivers them.
        std::chrono::milliseconds streamLatency = platform::FileEventStream::kDefaultLatency;
    };

    static FCPLibraryWatcher &shared();

    explicit FCPLibraryWatcher(Services services, QObject *parent = nullptr);
    ~FCPLibraryWatcher() override;
    Q_DISABLE_COPY(FCPLibraryWatcher)

    void startWatching(const QString &libraryPath);
    void stopWatching();

    int suspendCount() const { return m_suspendCount; }
    // Negative values count as 0. Returning to 0 applies what was held back.
    void setSuspendCount(int count);
    void beginSuspension() { setSuspendCount(m_suspendCount + 1); }
    void endSuspension() { setSuspendCount(m_suspendCount - 1); }

    const FCPRenderStats &currentRenderStats() const { return m_currentRenderStats; }
    const std::optional<FCPBasicInfo> &currentBasicInfo() const { return m_currentBasicInfo; }
    bool isWatching() const { return m_isWatching; }
    const std::optional<QDateTime> &lastUpdated() const { return m_lastUpdated; }
    const std::optional<QString> &libraryPath() const { return m_libraryPath; }
    bool isLibraryOnNAS() const { return m_cachedIsLibraryOnNAS; }
    // The running stream, if one could be created (tests wait for its watches).
    const platform::FileEventStream *eventStream() const { return m_eventStream; }

    QSet<WatchedChangeType> classifyChanges(const QStringList &paths) const;

    // The roots the stream watches: the bundle and its watched folders, the
    // external cache root and its watched folders, and the media root's three
    // folders (existing or not). Reads the disk; not for the main thread.
    static QStringList pathsToWatch(const QString &libraryPath);
    static QStringList folderPathsToWatch(const QString &root);

    // Where what was measured goes into the stored record; destroyed with
    // the watcher, and its write-backs still waiting with it.
    FCPLibraryRecordRefresh &recordRefresh() { return *m_recordRefresh; }

signals:
    void currentRenderStatsChanged();
    void currentBasicInfoChanged();
    void isWatchingChanged();
    void lastUpdatedChanged();
    // Every volume mount, republished for the libraries page.
    void volumeMounted(const QString &mountPoint);

private:
    void startEventStream(const QStringList &paths);
    void onStreamEvents(const QList<platform::FileEvent> &events);
    void handleFileSystemEvents(const QStringList &paths);
    void holdBack(const QStringList &paths, bool everything);
    void scheduleUpdates();
    void scheduleRenderStatsUpdate();
    void scheduleBasicInfoUpdate();
    std::chrono::milliseconds basicInfoDelay() const;
    void startRenderStatsUpdate();
    void startBasicInfoUpdate();
    QCoro::Task<> measureRenderStats(QString libraryPath);
    QCoro::Task<> measureBasicInfo(QString libraryPath);
    QCoro::Task<> watchWhenPathsKnown(QString libraryPath);
    void seedFromStore(const QString &libraryPath);
    void stopEventStream();

    void setCurrentRenderStats(const FCPRenderStats &stats);
    void setCurrentBasicInfo(const std::optional<FCPBasicInfo> &info);
    void setIsWatching(bool watching);
    void setLastUpdated(const QDateTime &when);

    Services m_services;

    FCPRenderStats m_currentRenderStats;
    std::optional<FCPBasicInfo> m_currentBasicInfo;
    bool m_isWatching = false;
    std::optional<QDateTime> m_lastUpdated;
    QPointer<platform::FileEventStream> m_eventStream;
    std::optional<QString> m_libraryPath;
    // The quiet delays before each set is measured again.
    std::unique_ptr<Debouncer> m_renderStatsDebouncer;
    std::unique_ptr<Debouncer> m_basicInfoDebouncer;
    std::unique_ptr<FCPLibraryRecordRefresh> m_recordRefresh;
    int m_suspendCount = 0;
    bool m_basicInfoUpdateInFlight = false;
    bool m_pendingBasicInfo = false;
    bool m_cachedIsLibraryOnNAS = false;

    // What arrived while suspended, in arrival order without repeats.
    QStringList m_heldPaths;
    QSet<QString> m_heldPathSet;
    bool m_heldEverything = false;
};

size_t qHash(FCPLibraryWatcher::WatchedChangeType type, size_t seed = 0) noexcept;

} // namespace rc
