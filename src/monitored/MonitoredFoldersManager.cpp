#include "monitored/MonitoredFoldersManager.h"

#include "core/Continuation.h"
#include "core/Log.h"
#include "core/VolumeEventService.h"
#include "crossindex/CrossAnalysisService.h"
#include "library/EventPathText.h"
#include "library/FCPLibraryWatcher.h"
#include "model/VolumeNames.h"
#include "monitored/FolderCoverage.h"
#include "monitored/MonitoredFolderStates.h"
#include "core/VolumePaths.h"
#include "monitored/MonitoredPaths.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QPointer>

#include <algorithm>

namespace rc {
namespace {

using FCPMissingReferenceParser::lastPathComponent;

// Plain string order of the paths (not the Finder's): upper case before
// lower case. The order folders are represented by their first library.
void sortByPath(QStringList &paths)
{
    std::stable_sort(paths.begin(), paths.end());
}

QStringList inPathForm(QStringList paths)
{
    for (QString &path : paths)
        path = monitoredPathForm(path);
    return paths;
}

void forgetInCrossIndex(const QString &libraryPath, const StoredLibraryData &oldData)
{
    CrossAnalysisService::shared().removeLibrary(libraryPath, oldData);
}

} // namespace

struct MonitoredFoldersManager::BootstrapRun {
    bool finished = false;
    QList<Continuation> waiters;
};

MonitoredFoldersManager &MonitoredFoldersManager::shared()
{
    // Never destroyed: its tasks and timers must not outlive the application
    // object in a static destructor.
    static MonitoredFoldersManager *instance = new MonitoredFoldersManager(
        Services{FCPLibraryStorageManager::shared(), FCPLibraryWatcher::shared(), VolumeEventService::shared(),
                 Clock::system(), forgetInCrossIndex});
    return *instance;
}

MonitoredFoldersManager::MonitoredFoldersManager(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_runner(m_services.clock),
      m_dates(m_runner, m_services.checks.readDates, m_services.checkBound),
      m_persistence(m_services.clock,
                    MonitoredFoldersPersistence::Snapshots{[this] { return m_folders; },
                                                           [this] { return listedLibraries(); }},
                    this)
{
    connect(&m_dates, &SupplementalDateCache::versionChanged, this, &MonitoredFoldersManager::dateCacheVersionChanged);
    subscribeToVolumeEvents();
}

MonitoredFoldersManager::~MonitoredFoldersManager() = default;

void MonitoredFoldersManager::setSortPreferences(SortPreferences preferences)
{
    m_sortPreferences = std::move(preferences);
}

MonitoredFolder *MonitoredFoldersManager::findFolder(const QUuid &id)
{
    const auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const auto &f) { return f.id == id; });
    return it == m_folders.end() ? nullptr : &*it;
}

// ---- access ------------------------------------------------------------------

bool MonitoredFoldersManager::grantAccess(const QString &path, const FolderReach &reach)
{
    if (m_accessingURLs.contains(path))
        return true;
    if (reach.readable) {
        m_accessingURLs.insert(path);
        return true;
    }
    return reach.exists;
}

void MonitoredFoldersManager::stopAccess(const QString &path)
{
    m_accessingURLs.remove(path);
}

QCoro::Task<MonitoredFoldersManager::AccessRestore> MonitoredFoldersManager::restoreFolderAccess(QByteArray bookmark)
{
    QPointer<MonitoredFoldersManager> self(this);
    const FolderChecks checks = m_services.checks;
    // Named, not a temporary of the co_await expression (GCC 12 may destroy
    // those twice).
    std::function<FolderResolution()> work = [checks, bookmark] {
        FolderResolution resolution;
        resolution.url = checks.resolveBookmark(bookmark);
        if (resolution.url)
            resolution.reach = checks.reach(*resolution.url);
        return resolution;
    };
    const std::optional<FolderResolution> probe =
        co_await m_runner.run<FolderResolution>(std::move(work), m_services.checkBound);
    if (!self)
        co_return AccessRestore{};
    if (!probe || !probe->url) {
        logLine(QStringLiteral("Bookmark 복원 실패: 복원 가능한 URL이 없습니다."));
        co_return AccessRestore{};
    }
    const QString url = monitoredPathForm(*probe->url);
    const bool accessible = grantAccess(url, probe->reach);
    co_return AccessRestore{url, accessible};
}

// ---- adding --------------------------------------------------------------------

QCoro::Task<std::expected<MonitoredFolder, MonitoredFolderError>>
MonitoredFoldersManager::addFolder(QString url, bool skipLibraryScan)
{
    const QString path = monitoredPathForm(url);
    // Once, before the bookmark: a second add of the same folder while this
    // one waits is not caught.
    for (const MonitoredFolder &folder : std::as_const(m_folders))
        if (folder.resolvedURL && monitoredPathForm(*folder.resolvedURL) == path)
            co_return std::unexpected(MonitoredFolderError::alreadyExists);

    QPointer<MonitoredFoldersManager> self(this);
    const auto makeBookmark = m_services.checks.makeBookmark;
    // An optional, not the expected: GCC 12 cannot compare an expected with a
    // coroutine handle, which the task's machinery does.
    std::function<std::optional<QByteArray>()> work = [makeBookmark, path]() -> std::optional<QByteArray> {
        auto made = makeBookmark(path);
        if (!made) {
            logLine(QStringLiteral("🔴 [MonitoredFolders] 북마크 생성 실패: %1 (%2)").arg(path, made.error()));
            return std::nullopt;
        }
        return *made;
    };
    const std::optional<std::optional<QByteArray>> made =
        co_await m_runner.run<std::optional<QByteArray>>(std::move(work), m_services.checkBound);
    if (!self || !made || !*made)
        co_return std::unexpected(MonitoredFolderError::bookmarkCreationFailed);

    MonitoredFolder folder;
    folder.id = QUuid::createUuid();
    folder.bookmarkData = **made;
    folder.addedAt = m_services.clock.now();
    folder.isExpanded = true;
    folder.resolvedURL = path;
    folder.isAccessible = true;
    folder.isOffline = false;
    folder.lastKnownVolumeName = volumeName(path);
    folder.lastKnownPath = path;
    m_folders.append(folder);
    emit foldersChanged();
    saveAsync();
    if (!skipLibraryScan)
        startScanTask(folder.id, true);
    co_return folder;
}

// ---- the start-up restore ------------------------------------------------------

QCoro::Task<> MonitoredFoldersManager::bootstrapLoad()
{
    if (m_didBootstrapLoad)
        co_return;
    if (m_bootstrap) {
        const std::shared_ptr<BootstrapRun> run = m_bootstrap;
        if (!run->finished)
            co_await suspendUntilResumed([&](Continuation continuation) { run->waiters.append(continuation); });
        co_return;
    }
    const auto run = std::make_shared<BootstrapRun>();
    m_bootstrap = run;
    QPointer<MonitoredFoldersManager> self(this);
    co_await runBootstrap();
    // The waiters are let go also when the manager went away meanwhile.
    run->finished = true;
    for (const Continuation &waiter : std::as_const(run->waiters))
        waiter.resume();
    if (self && m_bootstrap == run)
        m_bootstrap.reset();
}

QCoro::Task<> MonitoredFoldersManager::runBootstrap()
{
    QPointer<MonitoredFoldersManager> self(this);
    co_await loadFromDisk();
    if (!self)
        co_return;
    m_didHydrateStartupState = true;
    co_await migrateLegacyBookmark();
    if (!self)
        co_return;
    m_didBootstrapLoad = true;
    // This refresh resolves the bookmarks, starts access and lists libraries.
    startRefreshTask(false);
}

QCoro::Task<> MonitoredFoldersManager::migrateLegacyBookmark()
{
    if (m_legacySetting.isMigrated())
        co_return;
    const std::optional<QByteArray> bookmark = m_legacySetting.lastSelectedDirectoryBookmark();
    if (!bookmark) {
        m_legacySetting.setMigrated();
        co_return;
    }
    QPointer<MonitoredFoldersManager> self(this);
    const AccessRestore access = co_await restoreFolderAccess(*bookmark);
    if (!self)
        co_return;
    MonitoredFolder folder;
    folder.id = QUuid::createUuid();
    folder.bookmarkData = *bookmark;
    folder.addedAt = m_services.clock.now();
    folder.isExpanded = true;
    folder.resolvedURL = access.url;
    folder.isAccessible = access.accessible;
    folder.isOffline = false;
    // The platform may be asked for the name: off the main thread too.
    const std::optional<QString> url = access.url;
    std::function<std::optional<QString>()> work = [url] { return resolveVolumeName(url); };
    const auto name = co_await m_runner.run<std::optional<QString>>(std::move(work), m_services.checkBound);
    if (!self)
        co_return;
    folder.lastKnownVolumeName = name.value_or(std::nullopt);
    m_folders.append(folder);
    emit foldersChanged();
    saveAsync();
    m_legacySetting.setMigrated();
    logLine(QStringLiteral("기존 폴더 마이그레이션 완료: ") + access.url.value_or(QStringLiteral("unknown")));
}

// ---- library lists -------------------------------------------------------------

void MonitoredFoldersManager::setLibraryList(const QUuid &id, QStringList libraries)
{
    m_folderLibraries.insert(id, std::move(libraries));
    m_listingErrors.remove(id);
    m_unlistedFolders.remove(id);
    emit folderLibrariesChanged();
}

std::optional<platform::FileOperationError> MonitoredFoldersManager::listingError(const QUuid &id) const
{
    const auto error = m_listingErrors.constFind(id);
    return error == m_listingErrors.cend() ? std::nullopt : std::optional(*error);
}

bool MonitoredFoldersManager::isListed(const QUuid &id) const
{
    return m_folderLibraries.contains(id) && !m_unlistedFolders.contains(id);
}

void MonitoredFoldersManager::setListingFailed(const QUuid &id, platform::FileOperationError error)
{
    if (!findFolder(id))
        return;
    logLine(QStringLiteral("⚠️ [MonitoredFolders] 라이브러리 목록 실패: ") + error.description());
    m_listingErrors.insert(id, std::move(error));
    emit folderLibrariesChanged();
}

MonitoredFoldersManager::FolderLibraries MonitoredFoldersManager::listedLibraries() const
{
    if (m_unlistedFolders.isEmpty())
        return m_folderLibraries;
    FolderLibraries listed = m_folderLibraries;
    for (const QUuid &id : m_unlistedFolders)
        listed.remove(id);
    return listed;
}

void MonitoredFoldersManager::setLibraries(const QUuid &id, QStringList libraryURLs)
{
    m_libraryScanTasks.cancel(id);
    libraryURLs = inPathForm(std::move(libraryURLs));
    sortByPath(libraryURLs);
    setLibraryList(id, std::move(libraryURLs));
    saveLibraryCacheAsync();
}

void MonitoredFoldersManager::pruneOrphanedLibraryLists()
{
    m_folderLibraries.removeIf([this](const auto &it) { return findFolder(it.key()) == nullptr; });
    m_listingErrors.removeIf([this](const auto &it) { return findFolder(it.key()) == nullptr; });
    m_unlistedFolders.removeIf([this](const QUuid &id) { return findFolder(id) == nullptr; });
    emit folderLibrariesChanged();
    saveLibraryCacheAsync();
}

void MonitoredFoldersManager::cancelAllLibraryScans()
{
    m_libraryScanTasks.cancelAll();
}

// ---- removal -------------------------------------------------------------------

void MonitoredFoldersManager::forgetLibrariesUnder(const QStringList &folderPaths, const FolderCoverage &coverage)
{
    // Nested monitored folders share records: a library that a folder that
    // stays still covers keeps its analysis. One pass over the store and one
    // write for every folder removed together.
    const auto removed = m_services.libraryStore.removeLibraries(
        folderPaths, [&coverage](const QString &key, const StoredLibraryData &record) {
            return coverage.covers(key) || (!record.info.url.isEmpty() && coverage.covers(record.info.url));
        });
    if (!m_services.forgetLibrary)
        return;
    for (const auto &entry : removed)
        QMetaObject::invokeMethod(
            this, [forget = m_services.forgetLibrary, entry] { forget(entry.key, entry.oldData); },
            Qt::QueuedConnection);
}

void MonitoredFoldersManager::stopWatchingLibrariesUnder(const QString &folderPath, const FolderCoverage &coverage)
{
    FCPLibraryWatcher &watcher = m_services.libraryWatcher;
    const std::optional<QString> watched = watcher.libraryPath();
    if (!watched || !isURLWithinOrEqual(*watched, folderPath) || coverage.covers(*watched))
        return;
    watcher.stopWatching();
    logLine(QStringLiteral("⏸️ FSEvents 감시 중단: ") + lastPathComponent(*watched));
}

void MonitoredFoldersManager::removeFolder(const QUuid &id)
{
    removeFolders({id});
}

void MonitoredFoldersManager::removeFolders(const QList<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    const QSet<QUuid> removing(ids.cbegin(), ids.cend());
    // Asked of the folders as they are before any of them leaves, and
    // answered by those that stay.
    const FolderCoverage coverage(m_folders, m_folderLibraries, removing);
    QStringList forgotten;
    QStringList removedNames;
    for (const QUuid &id : ids) {
        removeSupplementalDates(id);
        const MonitoredFolder *found = findFolder(id);
        const std::optional<QString> resolved = found ? found->resolvedURL : std::nullopt;
        if (resolved) {
            forgotten.append(*resolved);
            stopWatchingLibrariesUnder(*resolved, coverage);
            stopAccess(*resolved);
            removedNames.append(lastPathComponent(*resolved));
        } else if (found && found->lastKnownPath) {
            forgotten.append(*found->lastKnownPath);
        }
    }
    forgetLibrariesUnder(forgotten, coverage);
    m_folders.removeIf([&](const MonitoredFolder &folder) { return removing.contains(folder.id); });
    emit foldersChanged();
    bool listsRemoved = false;
    for (const QUuid &id : ids) {
        m_libraryScanTasks.cancel(id);
        listsRemoved |= m_folderLibraries.remove(id);
        m_listingErrors.remove(id);
        m_unlistedFolders.remove(id);
    }
    if (listsRemoved)
        emit folderLibrariesChanged();
    saveAsync();
    saveLibraryCacheAsync();
    for (const QString &name : std::as_const(removedNames)) {
        logLine(QStringLiteral("✅ 폴더 삭제 완료: ") + name);
        logLine(QStringLiteral("🧹 하위 라이브러리 분석 기록 삭제 완료"));
    }
}

void MonitoredFoldersManager::resetForFactoryReset()
{
    m_factoryResetInProgress = true;
    m_persistence.stop();
    m_bootstrap.reset(); // a restore under way runs on; only the handle goes
    m_services.libraryWatcher.stopWatching();
    m_accessingURLs.clear();
    cancelAllLibraryScans();
    m_folders.clear();
    emit foldersChanged();
    m_folderLibraries.clear();
    m_listingErrors.clear();
    m_unlistedFolders.clear();
    emit folderLibrariesChanged();
}

void MonitoredFoldersManager::startScanTask(const QUuid &id, bool forceRescan)
{
    // Queued with the manager as context: never runs once it is gone.
    QMetaObject::invokeMethod(
        this, [this, id, forceRescan] { scanLibraries(id, forceRescan); }, Qt::QueuedConnection);
}

void MonitoredFoldersManager::startRefreshTask(bool forceRescan)
{
    QMetaObject::invokeMethod(
        this, [this, forceRescan] { refreshAccessibility(forceRescan); }, Qt::QueuedConnection);
}

// ---- files ---------------------------------------------------------------------

void MonitoredFoldersManager::saveAsync()
{
    if (!m_factoryResetInProgress)
        m_persistence.scheduleFoldersSave();
}

void MonitoredFoldersManager::saveLibraryCacheAsync()
{
    if (!m_factoryResetInProgress)
        m_persistence.scheduleLibraryCacheSave();
}

QCoro::Task<> MonitoredFoldersManager::loadFromDisk()
{
    QPointer<MonitoredFoldersManager> self(this);
    const MonitoredFoldersPersistence::FilesRead read = co_await m_persistence.readFiles();
    if (!self)
        co_return;
    const MonitoredFoldersPersistence::Loaded loaded = m_persistence.accept(read);
    m_folders = loaded.folders;
    emit foldersChanged();
    m_folderLibraries = loaded.libraries;
    m_listingErrors.clear();
    m_unlistedFolders.clear();
    emit folderLibrariesChanged();
}

// ---- refresh and library scans ----------------------------------------------

QString MonitoredFoldersManager::volumeName(const QString &url)
{
    return monitoredVolumeName(url);
}

MonitoredFoldersManager::FolderResolution MonitoredFoldersManager::resolveFolderState(const MonitoredFolder &folder,
                                                                                      const FolderChecks &checks)
{
    FolderResolution resolution;
    resolution.id = folder.id;
    // A departed volume's bookmark is never resolved: that could wait on it.
    if (folder.lastKnownPath && isPathOnUnmountedVolume(*folder.lastKnownPath))
        return resolution;
    if (const std::optional<QString> url = checks.resolveBookmark(folder.bookmarkData)) {
        resolution.url = monitoredPathForm(*url);
        resolution.reach = checks.reach(*resolution.url);
    }
    return resolution;
}

QCoro::Task<QList<MonitoredFoldersManager::FolderResolution>>
MonitoredFoldersManager::resolveFolderStates(QList<MonitoredFolder> snapshot)
{
    QList<std::function<FolderResolution()>> passes;
    for (const MonitoredFolder &folder : std::as_const(snapshot))
        passes.append([folder, checks = m_services.checks] { return resolveFolderState(folder, checks); });
    const QList<std::optional<FolderResolution>> done =
        co_await m_runner.runAll<FolderResolution>(std::move(passes), m_services.checkBound);
    QList<FolderResolution> results;
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        // Out of time counts as unreachable for now; the next refresh asks again.
        FolderResolution timedOut;
        timedOut.id = snapshot.at(i).id;
        results.append(done.at(i).value_or(timedOut));
    }
    co_return results;
}

QCoro::Task<> MonitoredFoldersManager::refreshAccessibility(bool forceRescan)
{
    QPointer<MonitoredFoldersManager> self(this);
    QList<MonitoredFolder> snapshot = m_folders;
    const QList<FolderResolution> resolutions = co_await resolveFolderStates(std::move(snapshot));
    if (!self)
        co_return;
    for (const FolderResolution &resolution : resolutions) {
        MonitoredFolder *folder = findFolder(resolution.id);
        if (!folder)
            continue; // removed meanwhile
        if (!resolution.url)
            MonitoredFolderStates::markUnresolved(*folder);
        else if (grantAccess(*resolution.url, resolution.reach))
            MonitoredFolderStates::markReachable(*folder, *resolution.url, volumeName(*resolution.url));
        else
            MonitoredFolderStates::markUnreachable(*folder, *resolution.url);
    }
    emit foldersChanged();
    pruneOrphanedLibraryLists();

    QList<QUuid> accessible;
    for (const MonitoredFolder &folder : std::as_const(m_folders))
        if (folder.isAccessible)
            accessible.append(folder.id);
    co_await scanLibrariesOf(std::move(accessible), forceRescan);
}

QCoro::Task<> MonitoredFoldersManager::scanLibraries(QUuid id, bool forceRescan)
{
    QList<QUuid> ids;
    ids.append(id);
    co_await scanLibrariesOf(std::move(ids), forceRescan);
}

QCoro::Task<> MonitoredFoldersManager::scanLibrariesOf(QList<QUuid> ids, bool forceRescan)
{
    struct Walk {
        QUuid id;
        QString path;
        LibraryScanTasks::Ticket ticket;
    };
    using Listing = FCPLibraryDiscoveryService::LibraryListing;
    QList<Walk> walks;
    QList<std::function<Listing()>> works;
    bool listsChanged = false;
    const auto discover = m_services.checks.discoverLibraries;
    for (const QUuid &id : std::as_const(ids)) {
        const MonitoredFolder *folder = findFolder(id);
        // Loaded from the file and not refreshed yet (accessible, no resolved
        // path): the list restored from the library cache stays as it is; an
        // empty one here would be saved over it by the refresh.
        if (folder && folder->isAccessible && !folder->resolvedURL)
            continue;
        if (!folder || !folder->isAccessible || !folder->resolvedURL) {
            // A folder out of reach holds what it held: a list listed before
            // stays, and a folder never listed gets an empty stand-in that
            // does not count as listed and is never saved.
            if (!m_folderLibraries.contains(id)) {
                m_folderLibraries.insert(id, {});
                m_unlistedFolders.insert(id);
                listsChanged = true;
            }
            continue;
        }
        if (!forceRescan && isListed(id))
            continue;
        const QString path = *folder->resolvedURL;
        walks.append({id, path, m_libraryScanTasks.start(id)});
        works.append([discover, path]() -> Listing {
            Listing listing = discover(path);
            if (listing) {
                *listing = inPathForm(std::move(*listing));
                sortByPath(*listing);
            }
            return listing;
        });
    }
    if (listsChanged)
        emit folderLibrariesChanged();
    if (walks.isEmpty())
        co_return;

    // Side by side on the runner's threads; the lists land together, so that
    // a refresh of many folders redraws the pages and saves the cache once.
    QPointer<MonitoredFoldersManager> self(this);
    const QList<std::optional<Listing>> found =
        co_await m_runner.runAll<Listing>(std::move(works), m_services.discoveryBound);
    if (!self)
        co_return;
    listsChanged = false;
    for (qsizetype i = 0; i < walks.size(); ++i) {
        const Walk &walk = walks.at(i);
        m_libraryScanTasks.finish(walk.ticket);
        if (walk.ticket.token.isCancelled())
            continue;
        if (!found.at(i)) {
            logLine(QStringLiteral("⚠️ [MonitoredFolders] 라이브러리 목록 시간 초과, 이전 목록 유지: ") + walk.path);
            continue;
        }
        if (!*found.at(i)) {
            // Unknown, not empty: the list listed before stays.
            setListingFailed(walk.id, found.at(i)->error());
            continue;
        }
        m_folderLibraries.insert(walk.id, **found.at(i));
        m_listingErrors.remove(walk.id);
        m_unlistedFolders.remove(walk.id);
        listsChanged = true;
    }
    if (!listsChanged)
        co_return;
    emit folderLibrariesChanged();
    saveLibraryCacheAsync();
}

// ---- volumes -------------------------------------------------------------------

void MonitoredFoldersManager::subscribeToVolumeEvents()
{
    connect(&m_services.volumeEvents, &VolumeEventService::volumeMounted, this, [this](const QString &volumeURL) {
        emit volumeMounted(volumeURL);
        handleVolumeMounted(volumeURL);
    });
    connect(&m_services.volumeEvents, &VolumeEventService::volumeUnmounted, this, [this](const QString &volumeURL) {
        emit volumeUnmounted(volumeURL);
        handleVolumeUnmounted(volumeURL);
    });
}

QCoro::Task<> MonitoredFoldersManager::handleVolumeMounted(QString volumeURL)
{
    const QString name = volumeName(volumeURL);
    QList<QUuid> candidates;
    for (const MonitoredFolder &folder : std::as_const(m_folders))
        if (MonitoredFolderStates::waitsForMountedVolume(folder, volumeURL))
            candidates.append(folder.id);
    QPointer<MonitoredFoldersManager> self(this);
    bool restoredAny = false;
    for (const QUuid &id : std::as_const(candidates)) {
        const MonitoredFolder *folder = findFolder(id);
        if (!folder)
            continue;
        const AccessRestore access = co_await restoreFolderAccess(folder->bookmarkData);
        if (!self)
            co_return;
        // The folder may have changed while its bookmark was resolved.
        MonitoredFolder *current = findFolder(id);
        if (!current || !current->isOffline || !access.accessible || !access.url)
            continue;
        MonitoredFolderStates::markReachable(*current, *access.url, name);
        restoredAny = true;
        emit foldersChanged();
        if (!m_autoRescanSuspended)
            startScanTask(id, false);
    }
    if (restoredAny)
        saveAsync();
}

void MonitoredFoldersManager::handleVolumeUnmounted(const QString &volumeURL)
{
    const QString name = volumeName(volumeURL);
    bool markedAny = false;
    for (MonitoredFolder &folder : m_folders) {
        if (!MonitoredFolderStates::isOnUnmountedVolume(folder, volumeURL))
            continue;
        MonitoredFolderStates::markUnmounted(folder, name);
        stopAccess(*folder.resolvedURL);
        markedAny = true;
    }
    if (!markedAny)
        return;
    emit foldersChanged();
    saveAsync();
}

// ---- membership, order, dates ----------------------------------------------------

bool MonitoredFoldersManager::isMonitored(const QString &url) const
{
    const QString path = monitoredPathForm(url);
    if (path.isEmpty())
        return false;
    for (const QStringList &libraries : m_folderLibraries)
        if (libraries.contains(path))
            return true;
    for (const MonitoredFolder &folder : m_folders) {
        if (folder.resolvedURL && monitoredPathForm(*folder.resolvedURL) == path)
            return true;
        if (folder.lastKnownPath && monitoredPathForm(*folder.lastKnownPath) == path)
            return true;
    }
    return false;
}

MonitoredFolderOrder MonitoredFoldersManager::order(bool withStoredRecords) const
{
    QHash<QString, StoredLibraryData> stored;
    if (withStoredRecords)
        if (const auto *records = m_services.libraryStore.memoryStorage())
            stored = *records;
    return MonitoredFolderOrder(m_folderLibraries, stored, m_dates.entries());
}

QList<MonitoredFolder> MonitoredFoldersManager::sortedFolders() const
{
    const LibrarySortField field = m_sortPreferences.field ? m_sortPreferences.field() : LibrarySortField::name;
    const LibrarySortDirection direction =
        m_sortPreferences.direction ? m_sortPreferences.direction() : LibrarySortDirection::ascending;
    if (field != LibrarySortField::name)
        return order(true).sorted(m_folders, field, direction, &m_nameKeys);
    if (m_nameOrder && m_nameOrder->direction == direction && m_nameOrder->folders.isSharedWith(m_folders)
        && m_nameOrder->libraries.isSharedWith(m_folderLibraries))
        return m_nameOrder->sorted;
    QList<MonitoredFolder> sorted = order(false).sorted(m_folders, field, direction, &m_nameKeys);
    m_nameOrder = NameOrder{m_folders, m_folderLibraries, direction, sorted};
    return sorted;
}

void MonitoredFoldersManager::refreshSupplementalDates()
{
    const auto *records = m_services.libraryStore.memoryStorage();
    QStringList pending;
    for (const MonitoredFolder &folder : std::as_const(m_folders)) {
        if (!folder.isAccessible || folder.isOffline)
            continue;
        const auto libraries = m_folderLibraries.constFind(folder.id);
        std::optional<QString> target;
        if (libraries != m_folderLibraries.cend() && !libraries->isEmpty())
            target = libraries->first();
        else if (folder.resolvedURL)
            target = monitoredPathForm(*folder.resolvedURL);
        if (!target || (records && records->contains(*target)) || m_dates.contains(*target))
            continue;
        pending.append(*target);
    }
    m_dates.read(pending);
}

void MonitoredFoldersManager::removeSupplementalDates(const QUuid &id)
{
    for (const QString &library : m_folderLibraries.value(id))
        m_dates.remove(library);
    if (const MonitoredFolder *folder = findFolder(id))
        m_dates.remove(folder->displayPath());
}

} // namespace rc
