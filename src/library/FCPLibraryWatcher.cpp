#include "library/FCPLibraryWatcher.h"
#include "core/Debouncer.h"
#include "core/PathComponents.h"

#include "core/MediaExtensions.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/VolumeEventService.h"
#include "library/FCPLibraryCaches.h"
#include "library/FCPLibraryFacts.h"
#include "library/FCPLibraryLinks.h"
#include "library/FCPLibraryRecordRefresh.h"
#include "library/FCPLibrarySettings.h"
#include "library/FolderSize.h"
#include "model/FileSizeFormat.h"
#include "platform/DirectoryWalker.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/LibraryEventBus.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// The name itself as the last component, or the name followed by "/"
// anywhere in the path (so "Final Cut Proxy Media/" contains "Proxy Media/").
bool mentionsFolder(const QString &path, const QString &last, const QStringList &names)
{
    for (const QString &name : names) {
        if (last == name || path.contains(name + u'/'))
            return true;
    }
    return false;
}

} // namespace

size_t qHash(FCPLibraryWatcher::WatchedChangeType type, size_t seed) noexcept
{
    return ::qHash(int(type), seed);
}

const QStringList &FCPLibraryWatcher::cacheFolderNames()
{
    static const QStringList names{QStringLiteral("Render Files"), QStringLiteral("Transcoded Media"),
                                   QStringLiteral("Proxy Media"), QStringLiteral("Analysis Files")};
    return names;
}

const QStringList &FCPLibraryWatcher::originalMediaFolderNames()
{
    static const QStringList names{QStringLiteral("Original Media"), QStringLiteral("Final Cut Original Media")};
    return names;
}

const QStringList &FCPLibraryWatcher::watchedFolderNames()
{
    static const QStringList names{QStringLiteral("Render Files"), QStringLiteral("Transcoded Media"),
                                   QStringLiteral("Proxy Media"), QStringLiteral("Analysis Files"),
                                   QStringLiteral("Original Media")};
    return names;
}

const QStringList &FCPLibraryWatcher::mediaRootFolderNames()
{
    static const QStringList names{QStringLiteral("Final Cut Original Media"),
                                   QStringLiteral("Final Cut Optimized Media"), QStringLiteral("Final Cut Proxy Media")};
    return names;
}

const QSet<QString> &FCPLibraryWatcher::watchedMediaExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("mov"),  QStringLiteral("mp4"), QStringLiteral("m4v"),  QStringLiteral("mxf"),
        QStringLiteral("avi"),  QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("mp3"),
        QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("m4a"),
        QStringLiteral("aac"),  QStringLiteral("flac"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"),  QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("tif"),
        QStringLiteral("gif"),  QStringLiteral("bmp"),
    };
    return extensions;
}

FCPLibraryWatcher &FCPLibraryWatcher::shared()
{
    // Never destroyed: its stream and timers must not outlive the application
    // object in a static destructor.
    static FCPLibraryWatcher *instance = new FCPLibraryWatcher(Services{
        FCPLibraryStorageManager::shared(), GlobalFileMetadataCache::shared(), LibraryEventBus::shared(),
        VolumeEventService::shared(), Clock::system(), platform::FileEventStream::kDefaultLatency});
    return *instance;
}

FCPLibraryWatcher::FCPLibraryWatcher(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_renderStatsDebouncer(std::make_unique<Debouncer>(
          kDebounceInterval, [this] { startRenderStatsUpdate(); }, services.clock))
    , m_basicInfoDebouncer(std::make_unique<Debouncer>(
          kBasicInfoDelay, [this] { startBasicInfoUpdate(); }, services.clock))
    , m_recordRefresh(std::make_unique<FCPLibraryRecordRefresh>(services.store, services.eventBus, services.clock))
{
    connect(&m_services.volumeEvents, &VolumeEventService::volumeMounted, this, &FCPLibraryWatcher::volumeMounted);
}

FCPLibraryWatcher::~FCPLibraryWatcher()
{
    stopEventStream();
}

void FCPLibraryWatcher::startWatching(const QString &libraryPath)
{
    stopWatching();
    m_libraryPath = libraryPath;

    const std::optional<bool> isLocal = platform::volumeInfo().volumeIsLocal(libraryPath);
    m_cachedIsLibraryOnNAS = isLocal.has_value() && !*isLocal;

    seedFromStore(libraryPath);
    setIsWatching(true);

    watchWhenPathsKnown(libraryPath);
    startRenderStatsUpdate();
    startBasicInfoUpdate();
}

void FCPLibraryWatcher::seedFromStore(const QString &libraryPath)
{
    const std::optional<StoredLibraryData> record = m_services.store.libraryData(libraryPath);
    if (!record) {
        setCurrentRenderStats(FCPRenderStats{});
        setCurrentBasicInfo(std::nullopt);
        logLine(QStringLiteral("🟡 저장소 캐시 없음 - 빈 통계로 초기화"));
        return;
    }
    const FCPLibraryInfo &info = record->info;
    setCurrentRenderStats(info.renderStats);
    FCPBasicInfo basic;
    basic.totalSizeBytes = info.totalSizeBytes;
    basic.originalMediaSizeBytes = parseSizeText(info.originalMediaSize);
    basic.eventCount = info.events.size();
    basic.projectCount = info.projectCount;
    basic.modificationDate = info.modificationDate;
    setCurrentBasicInfo(basic);
    const FCPRenderStats &s = info.renderStats;
    const qint64 total = s.renderFilesBytes + s.transcodedMediaBytes + s.proxyMediaBytes + s.analysisFilesBytes;
    logLine(QStringLiteral("🟢 저장소 캐시로 즉시 초기화: ") + formatFileSize(total, NoSizeText::zeroKBAtZero));
}

void FCPLibraryWatcher::stopWatching()
{
    stopEventStream();
    m_renderStatsDebouncer->cancel();
    m_basicInfoDebouncer->cancel();
    // What was held back belongs to the library that is no longer watched.
    m_heldPaths.clear();
    m_heldPathSet.clear();
    m_heldEverything = false;
    setIsWatching(false);
    m_libraryPath.reset();
    setCurrentBasicInfo(std::nullopt);
}

void FCPLibraryWatcher::stopEventStream()
{
    if (!m_eventStream)
        return;
    platform::FileEventStream *stream = m_eventStream;
    m_eventStream = nullptr;
    stream->stop();
    // Later: this may run inside the stream's own delivery.
    stream->deleteLater();
}

QCoro::Task<> FCPLibraryWatcher::watchWhenPathsKnown(QString libraryPath)
{
    QPointer<FCPLibraryWatcher> self(this);
    QFuture<QStringList> computing = QtConcurrent::run([libraryPath] { return pathsToWatch(libraryPath); });
    const QStringList paths = co_await computing;
    if (!self || m_libraryPath != std::optional<QString>(libraryPath))
        co_return;
    startEventStream(paths);
}

void FCPLibraryWatcher::startEventStream(const QStringList &paths)
{
    auto *stream = new platform::FileEventStream(paths, m_services.streamLatency, this);
    if (!stream->start()) {
        delete stream;
        return;
    }
    connect(stream, &platform::FileEventStream::eventsArrived, this, &FCPLibraryWatcher::onStreamEvents);
    m_eventStream = stream;
    logLine(QStringLiteral("✅ FSEvents 스트림 시작: ") + QString::number(paths.size())
            + QStringLiteral("개 경로 감시 중"));
}

void FCPLibraryWatcher::onStreamEvents(const QList<platform::FileEvent> &events)
{
    QStringList paths;
    paths.reserve(events.size());
    bool everything = false;
    for (const platform::FileEvent &event : events) {
        // An overflow names the roots only: what changed below them is unknown.
        if (event.flags.testFlag(platform::FileEvent::Flag::mustScanSubdirs))
            everything = true;
        else
            paths.append(event.path);
    }
    if (m_suspendCount > 0) {
        holdBack(paths, everything || paths.isEmpty());
        return;
    }
    if (!paths.isEmpty())
        handleFileSystemEvents(paths);
    if (everything || paths.isEmpty())
        scheduleUpdates();
}

void FCPLibraryWatcher::holdBack(const QStringList &paths, bool everything)
{
    for (const QString &path : paths) {
        if (!m_heldPathSet.contains(path)) {
            m_heldPathSet.insert(path);
            m_heldPaths.append(path);
        }
    }
    m_heldEverything = m_heldEverything || everything;
}

void FCPLibraryWatcher::setSuspendCount(int count)
{
    const int old = m_suspendCount;
    m_suspendCount = std::max(0, count);
    if (old <= 0 || m_suspendCount > 0)
        return;
    // The moves are done: what they caused is measured now, not at some
    // later unrelated event.
    const QStringList held = std::exchange(m_heldPaths, {});
    m_heldPathSet.clear();
    const bool everything = std::exchange(m_heldEverything, false);
    if (!held.isEmpty())
        handleFileSystemEvents(held);
    if (everything)
        scheduleUpdates();
}

void FCPLibraryWatcher::handleFileSystemEvents(const QStringList &paths)
{
    if (m_suspendCount > 0) {
        holdBack(paths, false);
        return;
    }
    for (const QString &path : paths) {
        if (!watchedMediaExtensions().contains(lowerCaseExtension(path)))
            continue;
        QPointer<GlobalFileMetadataCache> cache(&m_services.metadataCache);
        QMetaObject::invokeMethod(
            &m_services.metadataCache,
            [cache, path] {
                if (cache)
                    cache->removeMetadata(path);
            },
            Qt::QueuedConnection);
    }

    const QSet<WatchedChangeType> changes = classifyChanges(paths);
    if (changes.contains(WatchedChangeType::renderCache))
        scheduleRenderStatsUpdate();
    if (changes.contains(WatchedChangeType::originalMedia) || changes.contains(WatchedChangeType::eventStructure)
        || changes.contains(WatchedChangeType::libraryRoot))
        scheduleBasicInfoUpdate();
    if (changes.isEmpty())
        scheduleUpdates();
}

QSet<FCPLibraryWatcher::WatchedChangeType> FCPLibraryWatcher::classifyChanges(const QStringList &paths) const
{
    QSet<WatchedChangeType> changes;
    for (const QString &path : paths) {
        const QString last = lastPathComponent(path);
        if (mentionsFolder(path, last, cacheFolderNames())) {
            changes.insert(WatchedChangeType::renderCache);
        } else if (mentionsFolder(path, last, originalMediaFolderNames())) {
            changes.insert(WatchedChangeType::originalMedia);
        } else if (m_libraryPath) {
            // The bundle itself, or a path below it: a sibling whose name only
            // starts with the bundle's name is another folder.
            const QString &library = *m_libraryPath;
            if (path == library) {
                changes.insert(WatchedChangeType::eventStructure);
            } else if (isSameOrInside(path, library)) {
                const QString remainder = path.mid(library.size() + 1);
                changes.insert(remainder.contains(u'/') ? WatchedChangeType::libraryRoot
                                                        : WatchedChangeType::eventStructure);
            }
        }
    }
    return changes;
}

void FCPLibraryWatcher::scheduleUpdates()
{
    if (m_suspendCount >= 1)
        return;
    scheduleRenderStatsUpdate();
    scheduleBasicInfoUpdate();
}

std::chrono::milliseconds FCPLibraryWatcher::basicInfoDelay() const
{
    return m_cachedIsLibraryOnNAS ? kBasicInfoDelayOnNAS : kBasicInfoDelay;
}

void FCPLibraryWatcher::scheduleRenderStatsUpdate()
{
    m_renderStatsDebouncer->schedule();
}

void FCPLibraryWatcher::scheduleBasicInfoUpdate()
{
    m_basicInfoDebouncer->schedule(basicInfoDelay());
}

void FCPLibraryWatcher::startRenderStatsUpdate()
{
    if (!m_libraryPath)
        return;
    measureRenderStats(*m_libraryPath);
}

QCoro::Task<> FCPLibraryWatcher::measureRenderStats(QString libraryPath)
{
    QPointer<FCPLibraryWatcher> self(this);
    QFuture<FCPRenderStats> measuring =
        QtConcurrent::run([libraryPath] { return FCPLibraryAnalyzer::renderStats(libraryPath); });
    const FCPRenderStats stats = co_await measuring;
    if (!self || m_libraryPath != std::optional<QString>(libraryPath))
        co_return;
    setCurrentRenderStats(stats);
    setLastUpdated(m_services.clock.now());
    co_await m_recordRefresh->updateStoredRenderStats(stats, libraryPath);
}

void FCPLibraryWatcher::startBasicInfoUpdate()
{
    if (!m_libraryPath)
        return;
    if (m_basicInfoUpdateInFlight) {
        m_pendingBasicInfo = true;
        return;
    }
    m_basicInfoUpdateInFlight = true;
    measureBasicInfo(*m_libraryPath);
}

QCoro::Task<> FCPLibraryWatcher::measureBasicInfo(QString libraryPath)
{
    QPointer<FCPLibraryWatcher> self(this);
    QFuture<FCPBasicInfo> measuring = QtConcurrent::run([libraryPath] {
        FCPBasicInfo info;
        info.totalSizeBytes = FCPLibraryAnalyzer::folderSize(libraryPath);
        info.originalMediaSizeBytes = FCPLibraryAnalyzer::originalMediaSize(libraryPath);
        info.eventCount = FCPLibraryAnalyzer::eventFolderNames(libraryPath).size();
        info.projectCount = FCPLibraryAnalyzer::projectCount(libraryPath);
        info.modificationDate = FCPLibraryAnalyzer::fileDates(libraryPath).modificationDate;
        return info;
    });
    const FCPBasicInfo info = co_await measuring;
    if (!self)
        co_return;
    if (m_libraryPath == std::optional<QString>(libraryPath)) {
        setCurrentBasicInfo(info);
        setLastUpdated(m_services.clock.now());
        m_recordRefresh->updateStoredBasicInfo(info, libraryPath);
    }
    m_basicInfoUpdateInFlight = false;
    if (m_pendingBasicInfo) {
        m_pendingBasicInfo = false;
        scheduleBasicInfoUpdate();
    }
}

void FCPLibraryWatcher::setCurrentRenderStats(const FCPRenderStats &stats)
{
    m_currentRenderStats = stats;
    emit currentRenderStatsChanged();
}

void FCPLibraryWatcher::setCurrentBasicInfo(const std::optional<FCPBasicInfo> &info)
{
    m_currentBasicInfo = info;
    emit currentBasicInfoChanged();
}

void FCPLibraryWatcher::setIsWatching(bool watching)
{
    m_isWatching = watching;
    emit isWatchingChanged();
}

void FCPLibraryWatcher::setLastUpdated(const QDateTime &when)
{
    m_lastUpdated = when;
    emit lastUpdatedChanged();
}

QStringList FCPLibraryWatcher::folderPathsToWatch(const QString &root)
{
    QStringList paths{root};
    platform::WalkOptions options;
    options.skipHidden = true;
    options.skipPackageContents = false;
    options.wantStat = false;
    const QStringList &names = watchedFolderNames();
    platform::walkDirectory(root, options, [&](const platform::DirEntry &entry) {
        if (names.contains(entry.name))
            paths.append(entry.path);
        return platform::WalkAction::proceed;
    });
    return paths;
}

QStringList FCPLibraryWatcher::pathsToWatch(const QString &libraryPath)
{
    QStringList paths = folderPathsToWatch(libraryPath);
    const FCPCacheLocation cache = FCPLibraryAnalyzer::readCacheLocation(libraryPath);
    if (cache.isExternal() && !cache.url.isEmpty()) {
        paths.append(cache.url);
        paths.append(folderPathsToWatch(cache.url));
    }
    if (const std::optional<QString> mediaRoot = FCPLibraryAnalyzer::readMediaLocation(libraryPath)) {
        for (const QString &name : mediaRootFolderNames())
            paths.append(*mediaRoot + u'/' + name);
    }
    return paths;
}

} // namespace rc
