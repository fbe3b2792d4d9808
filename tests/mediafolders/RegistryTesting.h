#pragma once

// The set-up the registry's tests share: a temporary storage and volumes
// folder with one volume "Media", the process's stores made afresh for each
// test (and again for a restart), seams that record what the registry asked
// of the scanning, the analysis, the usage and the metadata preloader, and
// builders of folder trees on disk and in memory.

#include "core/AnalysisTaskManager.h"
#include "core/VolumePaths.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderAnalysisLaunching.h"
#include "mediafolders/FolderStructureFiles.h"
#include "mediafolders/MediaFolderScanning.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/MetadataPreloadHooks.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/PerFileStoreTesting.h"
#include "storage/StorageFacade.h"
#include "support/AsyncWaits.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace rc::test {

// ---- seams that record ------------------------------------------------------------

class RecordingScanning final : public MediaFolderScanning
{
public:
    QList<std::pair<QUuid, QString>> enqueued;
    QList<QUuid> withdrawn;
    QSet<QUuid> heldSlots; // withdrawing one of these frees a global slot
    int drains = 0;
    int cancelAllCalls = 0;
    int accessibilityRefreshes = 0;
    bool scanTasksRunning = false;

    void enqueueFolderScan(const QUuid &folderId, const QString &path) override { enqueued.append({folderId, path}); }
    bool withdrawFolder(const QUuid &folderId) override
    {
        withdrawn.append(folderId);
        return heldSlots.remove(folderId);
    }
    void drainPendingScans() override { ++drains; }
    bool hasScanTasks() const override { return scanTasksRunning; }
    void cancelAllScans() override { ++cancelAllCalls; }
    QCoro::Task<> refreshAccessibility(FolderProgress) override
    {
        ++accessibilityRefreshes;
        co_return;
    }
};

class RecordingAnalysis final : public FolderAnalysisLaunching
{
public:
    QList<QUuid> launched;
    QList<QUuid> cancelled;
    // Runs inside each launch (a test cancels the restore from there).
    std::function<void(const QUuid &)> onLaunch;

    QCoro::Task<> launchPhase3Analysis(QUuid folderId, QString, bool, std::optional<QDateTime>) override
    {
        launched.append(folderId);
        if (onLaunch)
            onLaunch(folderId);
        co_return;
    }
    void cancelFolderAnalysis(const QUuid &folderId) override { cancelled.append(folderId); }
};

class RecordingUsage final : public FileUsageHooks
{
public:
    int foldersGone = 0;
    QStringList locationsRemoved;
    QList<QUuid> usageCleared;
    QList<QStringList> usageKept; // the folders each clearing was told to keep
    int restoreCompletions = 0;

    // Set: clearing a folder's usage (the last step of its purge) takes a
    // second of this clock, so a test can hold a purge in its middle.
    FakeClock *slowClearing = nullptr;
    bool clearingStarted = false;

    void folderWentAway() override { ++foldersGone; }
    QCoro::Task<> clearUsageForFolderAsync(MediaFolder folder, QStringList kept) override
    {
        usageKept.append(kept);
        clearingStarted = true;
        if (slowClearing)
            co_await slowClearing->sleep(std::chrono::seconds(1), CancellationToken::none());
        usageCleared.append(folder.id);
    }
    QCoro::Task<> handleStructureRestoreCompleted() override
    {
        ++restoreCompletions;
        co_return;
    }
    QCoro::Task<> removeLocationsUnderFolder(QString folderPath) override
    {
        locationsRemoved.append(folderPath);
        co_return;
    }

    // What the scans see of the usage, and the locations they recorded.
    UsageSnapshot usage;
    QList<ScannedLocation> recordedLocations;
    // Called with each look at the usage (a scan looks before its walk and
    // after it).
    std::function<void()> onSnapshot;
    UsageSnapshot usageSnapshot() const override
    {
        if (onSnapshot)
            onSnapshot();
        return usage;
    }
    QCoro::Task<> recordLocations(QList<ScannedLocation> locations) override
    {
        recordedLocations.append(locations);
        co_return;
    }
};

class RecordingMetadata final : public MetadataPreloadHooks
{
public:
    QStringList cancelledFolders;
    int cancelAllCalls = 0;
    void cancelFolderJobs(const QString &folderPath) override { cancelledFolders.append(folderPath); }
    void cancelAll() override { ++cancelAllCalls; }
};

// ---- the environment --------------------------------------------------------------

// The storage folder and a volumes folder holding the volume "Media" (a real
// folder, so that bookmarks and listings work); every other path lies on the
// internal disk "Macintosh HD".
class RegistryEnvironment
{
public:
    RegistryEnvironment() : m_volumes(m_env.volumesFolder())
    {
        m_volumes.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        m_volumes.setVolume(media(), QStringLiteral("Media"));
        m_volumes.install();
        m_env.makeVolume(QStringLiteral("Media"));
        clearPathCachesNow();
        resetGlobalFactoryResetFlagForTesting();
    }
    ~RegistryEnvironment()
    {
        makeStorageWritableAgain(m_env.storageFolder());
        m_volumes.uninstall();
        clearPathCachesNow();
        resetGlobalFactoryResetFlagForTesting();
    }
    RegistryEnvironment(const RegistryEnvironment &) = delete;
    RegistryEnvironment &operator=(const RegistryEnvironment &) = delete;

    QString storageFolder() const { return m_env.storageFolder(); }
    QString media() const { return m_env.volumesFolder() + QStringLiteral("/Media"); }
    QString storageFile(const QString &name) const { return storageFolder() + u'/' + name; }
    FakeVolumeInfo &volumes() { return m_volumes; }

    // A folder on "Media" with media files, made on disk: each path relative
    // to the folder ("Day 1/a.mov").
    QString makeFolder(const QString &name, const QStringList &files = {}) const
    {
        const QString root = media() + u'/' + name;
        QDir().mkpath(root);
        for (const QString &file : files)
            TestEnvironment::writeFile(root + u'/' + file, 16);
        return root;
    }

private:
    TestEnvironment m_env;
    FakeVolumeInfo m_volumes;
};

// ---- the stores and the registry ---------------------------------------------------

struct RegistryStores {
    explicit RegistryStores(Clock &clock)
        : profiler(clock), folderAnalyses(clock, profiler), fileAnalyses(clock), metadataCache(clock), tasks(clock)
    {
    }
    P2RestartProfiler profiler;
    FolderAnalysisStorageManager folderAnalyses;
    FileAnalysisStorageManager fileAnalyses;
    MediaFolderStructureStorageManager structures;
    GlobalFileMetadataCache metadataCache;
    MediaFolderEventBus bus;
    CrossStoreDirtyQueue dirtyQueue;
    AnalysisTaskManager tasks;
};

// One run of the process: its stores, the recording seams and the registry.
// restart() ends the run as the application does (the termination flush) and
// starts a new one over the same storage folder.
class RegistryRig
{
public:
    explicit RegistryRig(FakeClock &clock) : m_clock(clock) { start(); }
    ~RegistryRig() { stop(); }

    MediaFoldersManager &registry() { return *m_registry; }
    RegistryStores &stores() { return *m_stores; }
    RecordingScanning scanning;
    RecordingAnalysis analysis;
    RecordingUsage usage;
    RecordingMetadata metadata;

    void restart()
    {
        m_registry->flushAtTermination();
        stop();
        scanning = {};
        analysis = {};
        usage = {};
        metadata = {};
        start();
    }
    // Every write asked for so far has ended.
    void settle()
    {
        drainEvents();
        m_registry->waitForPendingWrites();
        m_stores->folderAnalyses.waitForBackgroundWork();
        m_stores->fileAnalyses.waitForPendingWrites();
        drainEvents();
    }

private:
    void start()
    {
        m_stores = std::make_unique<RegistryStores>(m_clock);
        m_registry = std::make_unique<MediaFoldersManager>(MediaFoldersManager::Services{
            m_clock, m_stores->folderAnalyses, m_stores->fileAnalyses, m_stores->structures,
            m_stores->metadataCache, m_stores->profiler, m_stores->bus, m_stores->dirtyQueue, m_stores->tasks,
            nullptr, &scanning, &analysis, &usage, &metadata});
    }
    void stop()
    {
        if (!m_registry)
            return;
        settle();
        m_registry.reset();
        m_stores.reset();
        // Their debouncers cancelled their sleeps: let those coroutines end.
        drainEvents();
    }

    FakeClock &m_clock;
    std::unique_ptr<RegistryStores> m_stores;
    std::unique_ptr<MediaFoldersManager> m_registry;
};

// ---- one test's run ---------------------------------------------------------------

// The environment, a clock that only the test moves, and one run of the
// registry, made in init() and dropped in cleanup(), with the questions the
// tests ask of the files and stores.
class RegistryTestRun
{
public:
    RegistryTestRun() : rig(clock) {}

    RegistryEnvironment env;
    FakeClock clock;
    RegistryRig rig;

    MediaFoldersManager &registry() { return rig.registry(); }
    // Moves time on and waits for the writes it started.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        rig.settle();
    }
    MediaFolder add(const QString &path)
    {
        auto added = QCoro::waitFor(registry().addFolder(path));
        if (!added)
            qFatal("could not register %s", qPrintable(path));
        return *added;
    }
    QString listFile() const { return env.storageFile(QStringLiteral("media_folders.json")); }
    // The last known paths in "media_folders.json", in file order.
    QStringList listedPaths() const
    {
        QStringList paths;
        const QJsonArray folders = QJsonDocument::fromJson(readBytes(listFile()))
                                       .object()
                                       .value(QStringLiteral("folders"))
                                       .toArray();
        for (const QJsonValue &folder : folders)
            paths.append(folder.toObject().value(QStringLiteral("lastKnownPath")).toString());
        return paths;
    }
    QStringList storedFolderAnalyses()
    {
        QStringList paths;
        for (const StoredFolderAnalysis &record : QCoro::waitFor(rig.stores().folderAnalyses.loadAsync()))
            paths.append(record.folderPath);
        paths.sort();
        return paths;
    }
    QStringList storedFileAnalyses()
    {
        QStringList paths;
        for (const StoredFileAnalysis &record : QCoro::waitFor(rig.stores().fileAnalyses.loadAsync()))
            paths.append(record.filePath);
        paths.sort();
        return paths;
    }
};

// ---- trees ------------------------------------------------------------------------

inline MediaFile mediaFile(const QString &folderPath, const QString &name, MediaKind kind = MediaKind::video)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = folderPath + u'/' + name;
    file.name = name;
    file.size = QStringLiteral("16 bytes");
    file.sizeBytes = 16;
    file.mediaType = kind;
    file.relativePath = name;
    return file;
}

inline MediaSubfolder subfolder(const QString &parentPath, const QString &name, const QStringList &files = {},
                                const QList<MediaSubfolder> &children = {})
{
    MediaSubfolder sub;
    sub.id = QUuid::createUuid();
    sub.url = parentPath + u'/' + name;
    sub.name = name;
    for (const QString &file : files)
        sub.files.append(mediaFile(sub.url, file));
    sub.subfolders = children;
    sub.recalculateCachedCounts();
    return sub;
}

inline MediaFolder folderValue(const QString &path, const QUuid &id = QUuid::createUuid())
{
    MediaFolder folder;
    folder.id = id;
    folder.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    folder.resolvedURL = path;
    folder.lastKnownPath = path;
    folder.bookmarkData = QByteArrayLiteral("bookmark");
    return folder;
}

inline QJsonDocument readJsonDocument(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path));
}

// Every file a structure is stored in: the record's bytes under "", each
// piece's under its name.
inline QMap<QString, QByteArray> storedFiles(const QString &recordPath)
{
    QMap<QString, QByteArray> files;
    files.insert(QString(), readBytes(recordPath));
    const QDir dir(structurefiles::piecesDirectory(recordPath));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readBytes(dir.filePath(name)));
    return files;
}

// The files a save after the walk stores for `s`: written plainly, in a
// folder of their own.
inline QMap<QString, QByteArray> filesSavedAfterTheWalk(const CachedMediaFolderStructure &s)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u'/' + structurefiles::structureFileName(s.folderId);
    if (!structurefiles::writeStructure(path, s))
        return {};
    return storedFiles(path);
}

} // namespace rc::test
