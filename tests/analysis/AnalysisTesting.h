#pragma once

// The set-up the analysis tests share: the registry's environment (storage
// folder, volume "Media", internal disk), the stores the analysis reads and
// writes made afresh per test, a reverse index and a usage state the test
// fills, and builders of library records and folder trees.

#include "analysis/AnalysisServices.h"
#include "analysis/AnalysisUsageState.h"
#include "analysis/FolderLibraryTracker.h"
#include "analysis/FolderPrefetchManager.h"
#include "analysis/Phase3Launcher.h"
#include "core/AnalysisTaskManager.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/RegistryTesting.h"
#include "model/MediaFolderEventBus.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"

#include <QFileInfo>
#include <QSignalSpy>

namespace rc::test {

class FakeReverseIndex final : public ReverseIndexView
{
public:
    bool ready = true;
    MediaSourceReferenceIndex primary;
    MediaSourceReferenceIndex byKey;
    LibrarySnapshotID snapshot;
    LibrarySnapshotID currentSnapshotID() const override { return snapshot; }
    bool isIndexReady() const override { return ready; }
    MediaSourceReferenceIndex primaryIndex() const override { return primary; }
    MediaSourceReferenceIndex stableKeyIndex() const override { return byKey; }
};

class RecordingUsageState final : public AnalysisUsageState
{
public:
    QSet<QString> used;
    QSet<QString> usedKeys;
    QList<FolderAnalysisResult> updates;
    QList<QList<FolderAnalysisResult>> batches;
    QList<QSet<QString>> removals;
    QList<std::pair<QString, qint64>> locations;

    bool isFileUsed(const QString &path) const override { return used.contains(path); }
    QSet<QString> usedFilePaths() const override { return used; }
    QSet<QString> normalizedPathCache() const override { return usedKeys; }
    void updateUsedPaths(const FolderAnalysisResult &result) override { updates.append(result); }
    QCoro::Task<> applyUsageBatch(QList<FolderAnalysisResult> results) override
    {
        batches.append(results);
        co_return;
    }
    void removeUsedFilePaths(const QSet<QString> &paths) override { removals.append(paths); }
    void recordLocation(const QString &name, qint64 size, const FileLocation &) override
    {
        locations.append({name, size});
    }
};

struct AnalysisStores {
    explicit AnalysisStores(Clock &clock)
        : profiler(clock), libraries(clock, profiler), fileAnalyses(clock), duplicates(clock)
    {
    }
    P2RestartProfiler profiler;
    FCPLibraryStorageManager libraries;
    FileAnalysisStorageManager fileAnalyses;
    DuplicateFileStorageManager duplicates;
    FakeReverseIndex index;
    RecordingUsageState usage;
};

// ---- library records ------------------------------------------------------------

inline FCPMediaFile libraryFile(const QString &path, qint64 size = 16, const QString &name = {})
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = name.isEmpty() ? path.mid(path.lastIndexOf(u'/') + 1) : name;
    file.sizeBytes = size;
    file.mediaType = MediaKind::video;
    return file;
}

inline FCPMediaFile libraryLink(const QString &linkPath, const std::optional<QString> &target, qint64 size = 16)
{
    FCPMediaFile file = libraryFile(linkPath, size);
    file.isSymlink = true;
    file.symlinkTarget = target;
    return file;
}

inline StoredLibraryData libraryRecord(const QList<FCPMediaFile> &originals, const QList<FCPMediaFile> &links = {})
{
    StoredLibraryData record;
    record.storedAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    return record;
}

inline MediaFile sizedFile(const QString &folderPath, const QString &name, qint64 size)
{
    MediaFile file = mediaFile(folderPath, name);
    file.sizeBytes = size;
    return file;
}

inline QStringList sortedPaths(QStringList paths)
{
    paths.sort();
    return paths;
}

// Every matched path of a result, sorted, each once.
inline QStringList usedPathsOf(const FolderAnalysisResult &result)
{
    const QSet<QString> used = allMatchedFilePaths(result.libraryMatches);
    return sortedPaths(QStringList(used.cbegin(), used.cend()));
}

// ---- one test's run ---------------------------------------------------------------

// The environment, a clock only the test moves, the stores, and the folders
// the tracker sees as registered.
class AnalysisTestRun
{
public:
    AnalysisTestRun() : stores(clock), more(clock) { more.index.ready = false; }
    ~AnalysisTestRun()
    {
        stores.folderAnalyses.waitForBackgroundWork();
        more.fileAnalyses.waitForPendingWrites();
        more.duplicates.waitForPendingWrites();
        more.libraries.waitForWrites();
        drainEvents();
    }

    RegistryEnvironment env;
    FakeClock clock;
    RegistryStores stores;
    AnalysisStores more;
    QList<MediaFolder> folders;

    AnalysisServices services()
    {
        return AnalysisServices{clock, more.libraries, stores.folderAnalyses, more.fileAnalyses, more.duplicates,
                                stores.tasks, stores.bus, &more.index, &more.usage};
    }
    FolderLibraryTracker tracker()
    {
        return FolderLibraryTracker(services(), [this] { return folders; });
    }
    QString media(const QString &rest = {}) const { return rest.isEmpty() ? env.media() : env.media() + u'/' + rest; }
    // Another mount point of the volume "Media" ("Media 1", as a second mount
    // of the same disk is named).
    QString otherMount(const QString &rest) const
    {
        return QFileInfo(env.media()).path() + QStringLiteral("/Media 1/") + rest;
    }
    void mountMediaTwice() { env.volumes().setVolume(QFileInfo(env.media()).path() + QStringLiteral("/Media 1"), QStringLiteral("Media")); }
    // A volume whose name cannot be read.
    QString namelessVolume() const { return QFileInfo(env.media()).path() + QStringLiteral("/Nameless"); }
    void addNamelessVolume() { env.volumes().setVolumeName(namelessVolume(), std::nullopt); }
    void setLibraries(const LibraryRecords &records) { more.libraries.replaceAllLibraryData(records); }
};

// A run with a registry whose analysis seam is the real Phase 3 launcher.
class Phase3TestRun : public AnalysisTestRun
{
public:
    Phase3TestRun()
    {
        launcher = std::make_unique<Phase3Launcher>(services(), prefetch);
        registry = std::make_unique<MediaFoldersManager>(MediaFoldersManager::Services{
            clock, stores.folderAnalyses, more.fileAnalyses, stores.structures, stores.metadataCache,
            stores.profiler, stores.bus, stores.dirtyQueue, stores.tasks, nullptr, &scanning, launcher.get(),
            &usageHooks, &metadata});
        launcher->attach(*registry);
    }
    ~Phase3TestRun()
    {
        launcher->cancelAllAnalyses();
        drainEvents();
        registry->waitForPendingWrites();
        registry.reset();
        launcher.reset();
        drainEvents();
    }
    FolderPrefetchManager prefetch;
    RecordingScanning scanning;
    RecordingUsage usageHooks;
    RecordingMetadata metadata;
    std::unique_ptr<Phase3Launcher> launcher;
    std::unique_ptr<MediaFoldersManager> registry;

    MediaFolder folder(const QUuid &id) const { return *firstFolderWithId(registry->folderList(), id); }
    // Launches and waits until the run has ended.
    void runPhase3(const MediaFolder &f)
    {
        QSignalSpy finished(launcher.get(), &Phase3Launcher::phase3Finished);
        await(launcher->launchPhase3Analysis(f.id, *f.resolvedURL, true, std::nullopt));
        if (finished.isEmpty())
            QVERIFY(finished.wait(10000));
    }
};

// The results of one batch, collected from its callbacks.
struct BatchOutcome {
    QList<std::pair<QString, FolderAnalysisResult>> analyzed;
    QList<std::pair<qint64, qint64>> processed;
    QList<std::pair<double, QString>> progress;
    FolderAnalysisResult resultOf(const QString &url) const
    {
        for (const auto &[u, r] : analyzed)
            if (u == url)
                return r;
        return {};
    }
};

inline SubfolderBatchAnalysis::BatchCallbacks collectingCallbacks(BatchOutcome &out,
                                                               std::function<void()> onEach = {})
{
    SubfolderBatchAnalysis::BatchCallbacks cb;
    cb.onSubfolderAnalyzed = [&out, onEach](QString url, FolderAnalysisResult result) -> QCoro::Task<> {
        out.analyzed.append({url, result});
        if (onEach)
            onEach();
        co_return;
    };
    cb.onSubfoldersProcessed = [&out](qint64 done, qint64 of) -> QCoro::Task<> {
        out.processed.append({done, of});
        co_return;
    };
    cb.onProgress = [&out](double fraction, QString message) -> QCoro::Task<> {
        out.progress.append({fraction, message});
        co_return;
    };
    return cb;
}

} // namespace rc::test
