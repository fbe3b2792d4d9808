#pragma once

// One run of the usage state over a temporary storage folder: the stores it
// reads, a registry and an index the test fills, volumes the test names, and
// a clock only the test moves.

#include "core/VolumePaths.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"
#include "storage/StorageFacade.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"
#include "usage/GlobalFileUsageManager.h"
#include "usage/GlobalFileUsageStorageManager.h"

#include <QtTest>

#include <memory>

namespace rc::test {

class FakeRegistry final : public MediaFolderRegistryView
{
public:
    QList<MediaFolder> folders() const override { return list; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return {}; }
    QList<MediaFolder> list;
};

class FakeIndex final : public ReverseIndexView
{
public:
    LibrarySnapshotID currentSnapshotID() const override { return snapshot; }
    bool isIndexReady() const override { return ready; }
    MediaSourceReferenceIndex primaryIndex() const override { return primary; }
    MediaSourceReferenceIndex stableKeyIndex() const override { return {}; }

    void setPaths(const QStringList &paths)
    {
        primary.clear();
        for (const QString &path : paths)
            primary.insert(path, {MediaSourceReference{}});
    }

    bool ready = true;
    LibrarySnapshotID snapshot;
    MediaSourceReferenceIndex primary;
};

inline MediaFile mediaFile(const QString &path, qint64 size = 100)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.sizeBytes = size;
    return file;
}

inline MediaSubfolder subfolder(const QString &path, const QStringList &files = {},
                                const QList<MediaSubfolder> &children = {})
{
    MediaSubfolder out;
    out.id = QUuid::createUuid();
    out.url = path;
    out.name = path.section(u'/', -1);
    for (const QString &file : files)
        out.files.append(mediaFile(path + u'/' + file));
    out.subfolders = children;
    out.recalculateCachedCounts();
    return out;
}

inline MediaFolder mediaFolder(const QString &path, const QStringList &files = {},
                               const QList<MediaSubfolder> &subfolders = {})
{
    MediaFolder out;
    out.id = QUuid::createUuid();
    out.resolvedURL = path;
    out.lastKnownPath = path;
    for (const QString &file : files)
        out.files.append(mediaFile(path + u'/' + file));
    out.subfolders = subfolders;
    out.recalculateCachedCounts();
    return out;
}

// A result whose one library uses `paths`, with `reusable` reusable paths.
inline FolderAnalysisResult usageResult(const QStringList &paths, const QStringList &reusable = {},
                                        const QString &library = QStringLiteral("/Volumes/Media/A.fcpbundle"))
{
    FolderAnalysisResult result;
    result.totalFiles = paths.size() + reusable.size();
    result.usedFiles = paths.size();
    result.reusableFiles = reusable.size();
    result.reusableFilePaths = reusable;
    if (!paths.isEmpty()) {
        LibraryMatch match{QUuid::createUuid(), library, library.section(u'/', -1), {}};
        for (const QString &path : paths)
            match.matchedFiles.append(MatchedFile{QUuid::createUuid(), path, path.section(u'/', -1)});
        result.libraryMatches.append(match);
    }
    return result;
}

// The stores a run of the usage state reads (over one storage folder) and
// the manager itself; restart() makes a new run over the same folder.
class UsageRig
{
public:
    explicit UsageRig(TestEnvironment &env) : m_env(env)
    {
        volumes.setVolume(QStringLiteral("/Volumes/Media"), QStringLiteral("Media"));
        // The same drive mounted a second time gets a numbered mount point.
        volumes.setVolume(QStringLiteral("/Volumes/Media 1"), QStringLiteral("Media"));
        volumes.setVolume(QStringLiteral("/Volumes/Archive"), QStringLiteral("Archive"));
        volumes.install();
        clearPathCachesNow();
        start();
    }
    ~UsageRig()
    {
        stop();
        volumes.uninstall();
        clearPathCachesNow();
        resetGlobalFactoryResetFlagForTesting();
    }
    UsageRig(const UsageRig &) = delete;
    UsageRig &operator=(const UsageRig &) = delete;

    GlobalFileUsageManager &usage() { return *m_usage; }
    GlobalFileUsageStorageManager &snapshots() { return *m_snapshots; }
    FolderAnalysisStorageManager &folderAnalyses() { return *m_folderAnalyses; }
    FCPLibraryStorageManager &libraries() { return *m_libraries; }
    QString storageFile(const QString &name) const { return m_env.storageFolder() + u'/' + name; }

    // Every background task of the manager has been applied or dropped.
    void settle()
    {
        drainEvents();
        QTRY_VERIFY_WITH_TIMEOUT(m_usage->backgroundTaskCount() == 0, 10000);
        drainEvents();
    }

    void restart()
    {
        stop();
        clearPathCachesNow();
        start();
    }

    FakeClock clock;
    FakeVolumeInfo volumes;
    FakeRegistry registry;
    FakeIndex index;
    qint64 monitoredFolders = 0;
    qint64 mediaFoldersActiveUntilMs = 0;

private:
    void start()
    {
        m_profiler = std::make_unique<P2RestartProfiler>(clock);
        m_snapshots = std::make_unique<GlobalFileUsageStorageManager>();
        m_folderAnalyses = std::make_unique<FolderAnalysisStorageManager>(clock, *m_profiler);
        m_libraries = std::make_unique<FCPLibraryStorageManager>(clock, *m_profiler);
        m_usage = std::make_unique<GlobalFileUsageManager>(GlobalFileUsageManager::Services{
            clock, *m_snapshots, *m_folderAnalyses, *m_libraries, &registry, &index, nullptr,
            [this] { return monitoredFolders; }, [this] { return mediaFoldersActiveUntilMs; }});
    }
    void stop()
    {
        if (!m_usage)
            return;
        settle();
        m_snapshots->waitForPendingWrites();
        m_usage.reset();
        m_libraries->waitForWrites();
        m_libraries.reset();
        m_folderAnalyses->waitForBackgroundWork();
        m_folderAnalyses.reset();
        m_snapshots.reset();
        m_profiler.reset();
        drainEvents();
    }

    TestEnvironment &m_env;
    std::unique_ptr<P2RestartProfiler> m_profiler;
    std::unique_ptr<GlobalFileUsageStorageManager> m_snapshots;
    std::unique_ptr<FolderAnalysisStorageManager> m_folderAnalyses;
    std::unique_ptr<FCPLibraryStorageManager> m_libraries;
    std::unique_ptr<GlobalFileUsageManager> m_usage;
};

} // namespace rc::test
