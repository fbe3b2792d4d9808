#pragma once

#include "core/Clock.h"
#include "model/LibrarySortOrder.h"
#include "model/MonitoredFolder.h"
#include "monitored/FolderChecks.h"
#include "monitored/LegacyFolderSetting.h"
#include "monitored/LibraryScanTasks.h"
#include "monitored/MonitoredFolderError.h"
#include "monitored/MonitoredFolderOrder.h"
#include "monitored/MonitoredFoldersPersistence.h"
#include "monitored/SupplementalDateCache.h"
#include "monitored/TimeBoundedRunner.h"
#include "platform/FileOperationError.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class FCPLibraryStorageManager;
class FCPLibraryWatcher;
class FolderCoverage;
class VolumeEventService;

// The folders the user registered as holding editor libraries: their
// bookmarks and state, the libraries found directly in each, their two files
// (MonitoredFoldersPersistence), their reaction to volumes coming and going,
// their order for the library lists and the file-system dates behind it.
//
// Main thread only; takes no locks. Everything that touches the file system
// (bookmarks, reachability, listing, dates) runs on the runner's threads
// under a time bound, and a check that runs out of time counts as
// unreachable. Tasks it starts hold it weakly: they end without effect once it
// is gone.
//
// Paths, library paths included, are kept and compared in one form
// (monitoredPathForm). The lists in folderLibraries are sorted by plain
// string order of their paths; no entry means "not listed yet", an empty list
// "listed, nothing found".
class MonitoredFoldersManager : public QObject
{
    Q_OBJECT
public:
    using FolderLibraries = QHash<QUuid, QStringList>;
    using Dates = FCPLibraryAnalyzer::FileDates;

    static constexpr const char *storageFileName = MonitoredFoldersPersistence::kStorageFileName;
    static constexpr const char *libraryCacheFileName = MonitoredFoldersPersistence::kLibraryCacheFileName;

    // The user's sort choice, owned by the application's preferences, which
    // install it; until then folders sort by name, ascending. Read afresh on
    // every sort.
    struct SortPreferences {
        std::function<LibrarySortField()> field;
        std::function<LibrarySortDirection()> direction;
    };

    struct Services {
        FCPLibraryStorageManager &libraryStore;
        FCPLibraryWatcher &libraryWatcher;
        VolumeEventService &volumeEvents;
        Clock &clock;
        // Tells the cross-library index to forget a removed library; called
        // once per removed record from a main-thread task of its own, not
        // awaited. Null: the index is not told.
        std::function<void(const QString &libraryPath, const StoredLibraryData &oldData)> forgetLibrary;
        FolderChecks checks = FolderChecks::system();
        // How long one folder's bookmark, reachability or dates may take.
        std::chrono::milliseconds checkBound{5000};
        // How long listing one folder's libraries may take; a listing that
        // runs out of time leaves the folder's list as it was.
        std::chrono::milliseconds discoveryBound{60000};
    };

    // What restoring access from a bookmark gave.
    struct AccessRestore {
        std::optional<QString> url;
        bool accessible = false;
    };

    // One entry of the resolution pass: the folder, where its bookmark led
    // (nothing: unresolved, its volume away, or out of time) and what was
    // found there.
    struct FolderResolution {
        QUuid id;
        std::optional<QString> url;
        FolderReach reach;
    };

    static MonitoredFoldersManager &shared();

    explicit MonitoredFoldersManager(Services services, QObject *parent = nullptr);
    ~MonitoredFoldersManager() override;
    Q_DISABLE_COPY(MonitoredFoldersManager)

    // ---- state ----
    const QList<MonitoredFolder> &folders() const { return m_folders; }
    const FolderLibraries &folderLibraries() const { return m_folderLibraries; }
    // Why the folder's libraries could not be listed the last time it was
    // tried (its list is then the one listed before, if any); nothing once a
    // listing succeeded.
    std::optional<platform::FileOperationError> listingError(const QUuid &id) const;
    // Whether the folder's list in folderLibraries came from a listing, in
    // this run or an earlier one. Not for a folder never listed, nor for the
    // empty list that stands in for a folder that could not be reached:
    // what such a folder holds is unknown.
    bool isListed(const QUuid &id) const;
    const QHash<QString, Dates> &supplementalDateCache() const { return m_dates.entries(); }
    qint64 dateCacheVersion() const { return m_dates.version(); }
    // Folder paths whose access this manager started and has not stopped.
    const QSet<QString> &accessingURLs() const { return m_accessingURLs; }
    bool isScanningLibraries(const QUuid &id) const { return m_libraryScanTasks.isRunning(id); }
    bool didBootstrapLoad() const { return m_didBootstrapLoad; }
    bool didHydrateStartupState() const { return m_didHydrateStartupState; }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }
    // Set by relinks and library transfers while they run: mounts then start
    // no library scans.
    bool autoRescanSuspended() const { return m_autoRescanSuspended; }
    void setAutoRescanSuspended(bool suspended) { m_autoRescanSuspended = suspended; }
    void setSortPreferences(SortPreferences preferences);

    // ---- folders ----
    // Adds the folder the user chose. With `skipLibraryScan` the caller hands
    // the folder its libraries itself (setLibraries).
    QCoro::Task<std::expected<MonitoredFolder, MonitoredFolderError>> addFolder(QString url, bool skipLibraryScan);
    // The start-up restore, once per process: a call while it runs waits for
    // it, a call after it returns at once.
    QCoro::Task<> bootstrapLoad();
    void setLibraries(const QUuid &id, QStringList libraryURLs);
    // A listing of the folder that failed: the error is kept for its row, the
    // list listed before stays (none is made up).
    void setListingFailed(const QUuid &id, platform::FileOperationError error);
    void removeFolder(const QUuid &id);
    // Several folders as one change: one pass over the library store and one
    // write of it, one change notice of the folders and of their lists, one
    // save of each file.
    void removeFolders(const QList<QUuid> &ids);
    void resetForFactoryReset();
    QCoro::Task<> migrateLegacyBookmark();
    void pruneOrphanedLibraryLists();
    void cancelAllLibraryScans();
    QCoro::Task<AccessRestore> restoreFolderAccess(QByteArray bookmark);

    // ---- files ----
    void saveAsync();
    void saveLibraryCacheAsync();
    QCoro::Task<> loadFromDisk();

    // ---- library lists and volumes ----
    QCoro::Task<> refreshAccessibility(bool forceRescan);
    void removeSupplementalDates(const QUuid &id);
    QCoro::Task<> scanLibraries(QUuid id, bool forceRescan);
    // The folders' libraries listed side by side; their lists change together.
    QCoro::Task<> scanLibrariesOf(QList<QUuid> ids, bool forceRescan);
    QCoro::Task<> handleVolumeMounted(QString volumeURL);
    void handleVolumeUnmounted(const QString &volumeURL);
    static QString volumeName(const QString &url);
    // One folder's pass; blocks (runs on a worker) and reads only its input.
    static FolderResolution resolveFolderState(const MonitoredFolder &folder, const FolderChecks &checks);
    QCoro::Task<QList<FolderResolution>> resolveFolderStates(QList<MonitoredFolder> snapshot);

    // ---- membership, order, dates ----
    // A listed library, a folder's resolved path or a folder's last known
    // path; a file inside one of them is not monitored.
    bool isMonitored(const QString &url) const;
    // Sorted again only when the folders, their lists or the order asked
    // for changed since the last call: every list of page 1 and page 3 asks
    // for it on each change of any folder.
    QList<MonitoredFolder> sortedFolders() const;
    // The order as sortedFolders uses it, with or without the library store's
    // records (the name order never consults them).
    MonitoredFolderOrder order(bool withStoredRecords) const;
    // Reads the missing dates of the libraries that stand for accessible,
    // online folders; returns at once.
    void refreshSupplementalDates();

    // Waits until every write asked for so far has ended (termination, tests).
    void waitForWrites() { m_persistence.waitForWrites(); }
    // Writes the pending saves now (termination).
    void flushNow() { m_persistence.flushNow(); }

signals:
    void foldersChanged();
    void folderLibrariesChanged();
    void dateCacheVersionChanged(qint64 version);
    // Every volume mount and unmount, sent before the manager handles it.
    void volumeMounted(const QString &volumeURL);
    void volumeUnmounted(const QString &volumeURL);

private:
    struct BootstrapRun;

    MonitoredFolder *findFolder(const QUuid &id);
    void subscribeToVolumeEvents();
    // Whether the folder at `path` counts as reachable now, starting access
    // to it when it can be read.
    bool grantAccess(const QString &path, const FolderReach &reach);
    void stopAccess(const QString &path);
    void setLibraryList(const QUuid &id, QStringList libraries);
    // folderLibraries without the stand-ins of folders never listed.
    FolderLibraries listedLibraries() const;
    // Library records under the folders that no folder staying covers leave
    // the library store, and the cross-library index is told.
    void forgetLibrariesUnder(const QStringList &folderPaths, const FolderCoverage &coverage);
    void stopWatchingLibrariesUnder(const QString &folderPath, const FolderCoverage &coverage);
    void startScanTask(const QUuid &id, bool forceRescan);
    void startRefreshTask(bool forceRescan);
    QCoro::Task<> runBootstrap();

    // The last name order and the state it was made of. The copies share
    // their data with the manager's own until either side changes, so
    // "still shared" means "unchanged". (Date orders also read the library
    // store's records, which have no such mark: they are sorted each time.)
    struct NameOrder {
        QList<MonitoredFolder> folders;
        FolderLibraries libraries;
        LibrarySortDirection direction = LibrarySortDirection::ascending;
        QList<MonitoredFolder> sorted;
    };

    Services m_services;
    SortPreferences m_sortPreferences;
    mutable std::optional<NameOrder> m_nameOrder;
    mutable MonitoredFolderOrder::NameKeyMemo m_nameKeys;
    LegacyFolderSetting m_legacySetting;
    TimeBoundedRunner m_runner;

    QList<MonitoredFolder> m_folders;
    FolderLibraries m_folderLibraries;
    // Run-time only, both cleared by a listing that succeeds: the folders
    // whose last listing failed, and those whose entry in m_folderLibraries
    // is the empty stand-in of a folder that could not be reached (never
    // saved to the library cache).
    QHash<QUuid, platform::FileOperationError> m_listingErrors;
    QSet<QUuid> m_unlistedFolders;
    SupplementalDateCache m_dates;
    QSet<QString> m_accessingURLs;
    LibraryScanTasks m_libraryScanTasks;
    MonitoredFoldersPersistence m_persistence;

    bool m_didBootstrapLoad = false;
    std::shared_ptr<BootstrapRun> m_bootstrap;
    bool m_didHydrateStartupState = false;
    bool m_factoryResetInProgress = false;
    bool m_autoRescanSuspended = false;
};

} // namespace rc
