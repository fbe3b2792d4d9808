#include "library/FCPQuickScanService.h"
#include "model/VolumeNames.h"

#include "core/FinderOrder.h"
#include "core/StandardizedPath.h"
#include "library/FCPLibraryDiscoveryService.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"
#include "platform/MountedVolumes.h"
#include "platform/ProcMountWatcher.h"
#include "platform/VolumeInfo.h"
#include "platform/WhenFinished.h"

#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rc {

const QString FCPQuickScanService::spotlightStatusKey = QStringLiteral("Spotlight 검색 중...");
const QString FCPQuickScanService::volumesStatusKey = QStringLiteral("연결된 볼륨 스캔 중...");
const QString FCPQuickScanService::doneStatusKey = QStringLiteral("검색 완료");
const QString FCPQuickScanService::volumeStatusSuffix = QStringLiteral(" 스캔 중...");
const QString FCPQuickScanService::volumeStatusFormatKey = QStringLiteral("%@ 스캔 중...");

namespace {


constexpr QLatin1StringView kCloudMarker{"/Library/Mobile Documents/"};
constexpr QStringView kBackupsLocalized = u"Final Cut Backups.localized";
constexpr QStringView kBackups = u"Final Cut Backups";

QStringView lastComponentView(QStringView path)
{
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QStringView() : name.sliced(dot + 1);
}

bool isLibraryName(QStringView name)
{
    return extensionOf(name).compare(bundle::kBundleExtension, Qt::CaseInsensitive) == 0;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString volumeDisplayName(const QString &root)
{
    const QString standardized = standardizedPath(root);
    return standardized == u'/' ? QStringLiteral("/") : lastComponentView(standardized).toString();
}

// Volumes are walked all at once, however many there are; the global pool
// would hold some back behind its per-core limit.
QThreadPool &volumeWalkPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

} // namespace

void ScanRawResult::merge(const ScanRawResult &other)
{
    folderPaths.unite(other.folderPaths);
    for (auto it = other.libraryURLsByFolder.cbegin(); it != other.libraryURLsByFolder.cend(); ++it)
        libraryURLsByFolder[it.key()].append(it.value());
}

FCPQuickScanService::FCPQuickScanService(QObject *parent) : FCPQuickScanService(Environment{}, parent) {}

FCPQuickScanService::FCPQuickScanService(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (!m_environment.makeQuery)
        m_environment.makeQuery = platform::createSpotlightQuery;
    if (!m_environment.listVolumes)
        m_environment.listVolumes = [] { return platform::mountedVolumeRoots(); };
}

FCPQuickScanService::~FCPQuickScanService()
{
    if (m_volumeScan)
        m_volumeScan->cancel();
    stopQuery();
}

FCPQuickScanService &FCPQuickScanService::shared()
{
    static FCPQuickScanService instance;
    return instance;
}

QCoro::Task<QuickScanResult> FCPQuickScanService::scanForLibraries(std::optional<QStringList> selectedVolumes)
{
    if (m_isScanning)
        cancelScan();
    setIsScanning(true);
    setProgress(0);
    setStatusText(spotlightStatusKey);
    m_selectedVolumes = selectedVolumes;
    auto pending = std::make_shared<PendingScan>();
    // The callback captures by reference only: GCC 12 may destroy the
    // temporaries of a co_await expression twice, which an owning capture
    // (a shared_ptr) does not survive.
    co_await suspendUntilResumed([this, &pending](Continuation continuation) {
        pending->continuation = continuation;
        startSpotlightQuery(pending);
    });
    QuickScanResult result = pending->result;
    co_return result;
}

void FCPQuickScanService::startSpotlightQuery(std::shared_ptr<PendingScan> pending)
{
    m_pending = std::move(pending);
    platform::SpotlightSearch search;
    search.scopes = m_selectedVolumes
                        ? *m_selectedVolumes
                        : QStringList{platform::kSpotlightScopeLocalComputer, platform::kSpotlightScopeNetwork};
    search.nameSuffix = QStringLiteral(".fcpbundle");
    std::unique_ptr<platform::SpotlightQuery> query = m_environment.makeQuery(search);
    platform::SpotlightQuery *raw = query.get();
    // Queued: the query may report from inside start(), before this function
    // has finished setting the scan up. A report already queued when the
    // query was stopped must not act any more, hence the identity test.
    m_observers = {
        connect(raw, &platform::SpotlightQuery::gatheringFinished, this,
                [this, raw] {
                    if (m_query.get() == raw)
                        startVolumeScan();
                },
                Qt::QueuedConnection),
        connect(raw, &platform::SpotlightQuery::updated, this,
                [this, raw] {
                    if (!m_isScanning || m_query.get() != raw)
                        return;
                    setProgress(std::min(m_progress + 0.02, 0.25));
                    setStatusText(spotlightStatusKey);
                },
                Qt::QueuedConnection),
    };
    m_query = std::move(query);
    if (!raw->start())
        startVolumeScan();
}

ScanRawResult FCPQuickScanService::collectSpotlightResults() const
{
    ScanRawResult result;
    if (!m_query)
        return result;
    m_query->disableUpdates();
    for (const platform::SpotlightItem &item : m_query->results()) {
        if (!item.path)
            continue;
        const QString library = standardizedPath(*item.path);
        if (library.isEmpty() || !isLibraryName(lastComponentView(library)))
            continue;
        const QStringList components = library.split(u'/', Qt::SkipEmptyParts);
        if (components.contains(kBackupsLocalized) || components.contains(kBackups))
            continue;
        if (library.contains(kCloudMarker))
            continue;
        const QString parent = parentOf(library);
        result.folderPaths.insert(parent);
        result.libraryURLsByFolder[parent].append(library);
    }
    return result;
}

void FCPQuickScanService::stopQuery()
{
    if (m_query) {
        m_query->stop();
        // Deleted later: this may run inside one of the query's own signals.
        m_query.release()->deleteLater();
    }
    for (const QMetaObject::Connection &observer : std::as_const(m_observers))
        disconnect(observer);
    m_observers.clear();
}

void FCPQuickScanService::startVolumeScan()
{
    ScanRawResult spotlight = collectSpotlightResults();
    stopQuery();
    if (m_progress <= 0.25)
        setProgress(0.25);
    setStatusText(volumesStatusKey);
    if (m_volumeScan)
        m_volumeScan->cancel();
    m_volumeScan = CancellationToken();
    // Detached: the token is the handle that stops it.
    runVolumeScan(*m_volumeScan, m_selectedVolumes, std::move(spotlight));
}

QCoro::Task<> FCPQuickScanService::runVolumeScan(CancellationToken token, std::optional<QStringList> selectedVolumes,
                                                 ScanRawResult spotlight)
{
    const QPointer<FCPQuickScanService> self(this);
    QFuture<QStringList> listing = QtConcurrent::run([selectedVolumes, list = m_environment.listVolumes] {
        return selectedVolumes ? *selectedVolumes : list();
    });
    const QStringList volumes = co_await listing;
    if (!self || token.isCancelled() || !m_isScanning)
        co_return;

    ScanRawResult merged = spotlight;
    QCoro::Task<ScanRawResult> walking = walkVolumes(volumes, token);
    const ScanRawResult walked = co_await walking;
    if (!self || token.isCancelled() || !m_isScanning)
        co_return;
    merged.merge(walked);

    QHash<QString, QStringList> libraries;
    for (auto it = merged.libraryURLsByFolder.cbegin(); it != merged.libraryURLsByFolder.cend(); ++it) {
        QStringList distinct;
        QSet<QString> seen;
        for (const QString &library : it.value()) {
            const QString path = standardizedPath(library);
            if (!seen.contains(path)) {
                seen.insert(path);
                distinct.append(path);
            }
        }
        std::stable_sort(distinct.begin(), distinct.end(), [](const QString &a, const QString &b) {
            return finderCompare(lastComponentView(a).toString(), lastComponentView(b).toString()) < 0;
        });
        libraries.insert(it.key(), distinct);
    }
    QStringList parentFolders;
    for (const QString &folder : std::as_const(merged.folderPaths))
        parentFolders.append(standardizedPath(folder));
    std::stable_sort(parentFolders.begin(), parentFolders.end(), finderLess);

    setProgress(1);
    setStatusText(doneStatusKey);
    finishScan(parentFolders, libraries);
}

namespace {

// The walks of one volume phase, as their results come in on the main thread.
struct VolumeWalkGroup {
    qsizetype remaining = 0;
    int done = 0;
    QList<ScanRawResult> kept;
    std::optional<Continuation> waiting;
    bool allIn = false;
};

ScanRawResult mergeAll(const QList<ScanRawResult> &results)
{
    ScanRawResult merged;
    for (const ScanRawResult &result : results)
        merged.merge(result);
    return merged;
}

} // namespace

QCoro::Task<ScanRawResult> FCPQuickScanService::walkVolumes(QStringList volumes, CancellationToken token)
{
    if (volumes.isEmpty())
        co_return ScanRawResult{};
    auto group = std::make_shared<VolumeWalkGroup>();
    group->remaining = volumes.size();
    const int count = int(volumes.size());
    for (const QString &volume : std::as_const(volumes)) {
        const QString name = volumeDisplayName(volume);
        QFuture<ScanRawResult> walk = QtConcurrent::run(&volumeWalkPool(), [volume, token] {
            return walkVolume(volume, token);
        });
        // Results are taken as the walks finish, on this (the main) thread,
        // from its event loop.
        platform::whenFinished(walk, this, [this, group, name, token, count](const ScanRawResult &result) {
            if (!token.isCancelled()) {
                ++group->done;
                reportVolumeProgress(group->done, count, name);
                group->kept.append(result);
            }
            if (--group->remaining == 0) {
                group->allIn = true;
                if (group->waiting)
                    group->waiting->resume();
            }
        });
    }
    // By reference, as in scanForLibraries: no owning capture in a co_await.
    co_await suspendUntilResumed([&group](Continuation continuation) {
        group->waiting = continuation;
        if (group->allIn)
            continuation.resume();
    });
    ScanRawResult merged = mergeAll(group->kept);
    co_return merged;
}

void FCPQuickScanService::reportVolumeProgress(int done, int count, const QString &volumeName)
{
    if (!m_isScanning)
        return;
    setProgress(std::min(0.25 + double(done) / double(count) * 0.75, 1.0));
    setStatusText(volumeName + volumeStatusSuffix);
}

void FCPQuickScanService::finishScan(QStringList parentFolders, QHash<QString, QStringList> libraries)
{
    stopQuery();
    if (m_volumeScan) {
        m_volumeScan->cancel();
        m_volumeScan.reset();
    }
    m_selectedVolumes.reset();
    // Taken before anyone hears that the scan ended: a listener that starts
    // the next scan at once must not take this caller's place.
    const std::shared_ptr<PendingScan> pending = std::exchange(m_pending, nullptr);
    setIsScanning(false);
    if (pending) {
        pending->result = QuickScanResult{std::move(parentFolders), std::move(libraries)};
        pending->continuation.resume();
    }
}

void FCPQuickScanService::cancelScan()
{
    if (m_volumeScan) {
        m_volumeScan->cancel();
        m_volumeScan.reset();
    }
    finishScan({}, {});
}

QList<FCPQuickScanService::VolumeInfo> FCPQuickScanService::mountedVolumes()
{
    return mountedVolumes(platform::parseMountInfo(platform::ProcMountTableSource().readTable()));
}

QList<FCPQuickScanService::VolumeInfo> FCPQuickScanService::mountedVolumes(const QList<platform::MountEntry> &mountTable)
{
    QList<VolumeInfo> volumes;
    for (const QString &root : platform::mountedVolumeRoots(mountTable)) {
        const std::optional<bool> readOnly = platform::volumeIsReadOnly(root);
        if (!readOnly)
            continue; // gone since the table was read, or unreadable
        const std::optional<QString> name = platform::volumeInfo().volumeName(root);
        // The drive search shows the internal disk as the desktop names it.
        volumes.append(VolumeInfo{root, name && !name->isEmpty() ? displayedVolumeName(*name) : volumeDisplayName(root),
                                  platform::volumeInfo().volumeIsLocal(root).value_or(false), *readOnly});
    }
    return volumes;
}

ScanRawResult FCPQuickScanService::walkVolume(const QString &volumeRoot, const CancellationToken &token)
{
    const QString root = standardizedPath(volumeRoot);
    ScanRawResult result;
    QMutex mutex;
    platform::WalkOptions options;
    options.skipHidden = true;
    options.skipPackageContents = true;
    options.wantStat = false;
    // From "/" the walk keeps to the internal disk: other drives are volumes
    // of their own, and /proc, /sys and the like are no disks at all.
    options.stayOnDevice = root == u'/';
    const QSet<QString> &skippedExtensions = FCPLibraryDiscoveryService::skippedPackageExtensions();
    const QSet<QString> &skippedNames = FCPLibraryDiscoveryService::skippedDirectoryNames();

    platform::walkDirectoryParallel(root, options, [&](const platform::DirEntry &entry) {
        if (token.isCancelled())
            return platform::WalkAction::stop;
        const QString &name = entry.name;
        if (name == kBackupsLocalized || name == kBackups)
            return platform::WalkAction::skipChildren;
        if (isLibraryName(name)) {
            if (entry.path.contains(kCloudMarker))
                return platform::WalkAction::skipChildren;
            const QString parent = parentOf(entry.path);
            QMutexLocker lock(&mutex);
            result.folderPaths.insert(parent);
            result.libraryURLsByFolder[parent].append(entry.path);
            return platform::WalkAction::skipChildren;
        }
        // Only folders are descended into, so only they need the set tests.
        if (!entry.isDirectory())
            return platform::WalkAction::proceed;
        if (skippedNames.contains(name) || skippedExtensions.contains(extensionOf(name).toString().toLower()))
            return platform::WalkAction::skipChildren;
        if (platform::isPseudoFileSystemPath(entry.path))
            return platform::WalkAction::skipChildren;
        return platform::WalkAction::proceed;
    });
    return result;
}

void FCPQuickScanService::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void FCPQuickScanService::setProgress(double value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void FCPQuickScanService::setStatusText(const QString &value)
{
    if (m_statusText == value)
        return;
    m_statusText = value;
    emit statusTextChanged();
}

} // namespace rc
