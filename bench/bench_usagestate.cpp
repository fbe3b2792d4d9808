// The usage state at scale: 1,000,000 used files in 20,000 folders (20
// registered folders of 1,000 subfolders with 50 files each, on two drives).
// Restoring it from its snapshot, recalculating every folder's colour, and
// the per-file query the analysis asks for every file.

#include "core/VolumePaths.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"
#include "storage/StorageFacade.h"
#include "usage/UsagePaths.h"
#include "usage/GlobalFileUsageManager.h"
#include "usage/GlobalFileUsageStorageManager.h"
#include "usage/UsageFingerprint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace rc;

namespace {

constexpr int kRegisteredFolders = 20;
constexpr int kSubfoldersEach = 1000;
constexpr int kFilesEach = 50;

class BenchVolumes final : public platform::VolumeInfoProvider
{
public:
    std::optional<QString> volumeName(const QString &path) const override
    {
        if (path == u'/')
            return QStringLiteral("Macintosh HD");
        if (path.startsWith(u"/Volumes/")) {
            const QString name = path.mid(9).section(u'/', 0, 0);
            return name == u"Media 1" ? QStringLiteral("Media") : name;
        }
        return std::nullopt;
    }
    std::optional<bool> volumeIsLocal(const QString &) const override { return true; }
    QString volumesFolder() const override { return QStringLiteral("/Volumes"); }
    QString internalDiskName() const override { return QStringLiteral("Macintosh HD"); }
};

class BenchRegistry final : public MediaFolderRegistryView
{
public:
    QList<MediaFolder> folders() const override { return list; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return {}; }
    QList<MediaFolder> list;
};

class BenchIndex final : public ReverseIndexView
{
public:
    LibrarySnapshotID currentSnapshotID() const override { return {QString(64, u'c')}; }
    bool isIndexReady() const override { return true; }
    MediaSourceReferenceIndex primaryIndex() const override { return {}; }
    MediaSourceReferenceIndex stableKeyIndex() const override { return {}; }
};

struct Fixture {
    QTemporaryDir dir;
    BenchVolumes volumes;
    BenchRegistry registry;
    BenchIndex index;
    QSet<QString> usedPaths;
    QStringList someUsed;
    QStringList someUnused;

    Fixture()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        platform::setVolumeInfoForTesting(&volumes);
        usedPaths.reserve(kRegisteredFolders * kSubfoldersEach * kFilesEach);
        for (int r = 0; r < kRegisteredFolders; ++r) {
            const QString root = QStringLiteral("/Volumes/%1/Projects/Project %2")
                                     .arg(r % 2 ? QStringLiteral("Archive") : QStringLiteral("Media"))
                                     .arg(r);
            MediaFolder folder;
            folder.id = QUuid::createUuid();
            folder.resolvedURL = root;
            for (int s = 0; s < kSubfoldersEach; ++s) {
                MediaSubfolder sub;
                sub.url = QStringLiteral("%1/Footage/Day %2").arg(root).arg(s);
                for (int f = 0; f < kFilesEach; ++f) {
                    MediaFile file;
                    file.url = QStringLiteral("%1/Clip_%2.mov").arg(sub.url).arg(f, 4, 10, QLatin1Char('0'));
                    file.sizeBytes = 1000000 + f;
                    usedPaths.insert(file.url);
                    if (someUsed.size() < 1000 && f == s % kFilesEach)
                        someUsed.append(file.url);
                    sub.files.append(file);
                }
                sub.cachedTotalFileCount = kFilesEach;
                folder.subfolders.append(sub);
            }
            folder.cachedTotalFileCount = kSubfoldersEach * kFilesEach;
            registry.list.append(folder);
        }
        for (int i = 0; i < 1000; ++i)
            someUnused.append(QStringLiteral("/Volumes/Media/Elsewhere/Folder %1/Clip_%2.mov").arg(i / 50).arg(i));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The stores one run of the manager reads, over the fixture's storage folder.
struct Run {
    P2RestartProfiler profiler;
    GlobalFileUsageStorageManager snapshots;
    FolderAnalysisStorageManager folderAnalyses{Clock::system(), profiler};
    FCPLibraryStorageManager libraries{Clock::system(), profiler};
    GlobalFileUsageManager usage{GlobalFileUsageManager::Services{Clock::system(), snapshots, folderAnalyses, libraries,
                                                                  &fixture().registry, &fixture().index, nullptr,
                                                                  {}, {}}};

    void settle()
    {
        QEventLoop loop;
        while (usage.backgroundTaskCount() > 0)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        snapshots.waitForPendingWrites();
    }
};

// Writes the snapshot once: the state built from the used paths, coloured
// over every folder.
void ensureSnapshot()
{
    static bool written = false;
    if (written)
        return;
    Run run;
    run.usage.addUsedFilePaths(fixture().usedPaths);
    run.usage.recalculateFolderStatus();
    run.settle();
    StoredGlobalFileUsage snapshot;
    const UsageFingerprint fingerprint = run.usage.currentFingerprint();
    snapshot.mediaFolderCount = fingerprint.mediaFolderCount;
    snapshot.totalFileCount = fingerprint.totalFileCount;
    snapshot.contentHash = fingerprint.contentHash;
    snapshot.usedFilePaths = run.usage.usedFilePaths();
    snapshot.cachedFolderStatus = run.usage.cachedFolderStatus();
    snapshot.storedAt = QDateTime::currentDateTimeUtc();
    run.snapshots.save(snapshot);
    run.settle();
    written = true;
}

// From a new run's first read of the snapshot file to a restored state
// (paths, folder states and colours in place, initialised): the timed part.
// "knownMs" goes on to the moment a deletion may trust it (the volume keys
// of every used path built in the background).
void BM_restoreFromSnapshot(benchmark::State &state)
{
    ensureSnapshot();
    double knownMs = 0;
    for (auto _ : state) {
        auto run = std::make_unique<Run>();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(run->usage.loadCacheAsync());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!run->usage.isInitialized() || run->usage.usedFilePaths().size() != fixture().usedPaths.size())
            state.SkipWithError("the snapshot was not restored");
        run->settle();
        knownMs += double(timer.nsecsElapsed()) / 1e6;
        if (!run->usage.isUsageKnown())
            state.SkipWithError("the volume keys were not built");
        run.reset();
    }
    state.counters["knownMs"] = benchmark::Counter(knownMs / double(state.iterations()));
}
BENCHMARK(BM_restoreFromSnapshot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The pieces of the restore, one by one.
void BM_restorePieces(benchmark::State &state)
{
    ensureSnapshot();
    const QString path = storageFileURL(QString::fromLatin1(GlobalFileUsageStorageManager::kStorageFileName));
    const QSet<QString> &used = fixture().usedPaths;
    const QStringList paths(used.cbegin(), used.cend());
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(GlobalFileUsageStorageManager::readSnapshot(path));
            break;
        case 1:
            benchmark::DoNotOptimize(UsageFingerprint::of(0, fixture().registry.list, fixture().index.currentSnapshotID()));
            break;
        default:
            benchmark::DoNotOptimize(folderFormsOf(paths));
            break;
        }
    }
}
BENCHMARK(BM_restorePieces)->DenseRange(0, 2)->ArgName("read_digest_folders")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);

// A full recalculation of 20,000 folders' colours, from the request to the
// publication. The folder list alternates so that no run is skipped as
// unchanged. "mainMs" is what the main thread spent in the request itself.
void BM_recalculateFolderColours(benchmark::State &state)
{
    Run run;
    run.usage.rebuildNormalizedPathCache(fixture().usedPaths); // the folders above the used files
    const QList<MediaFolder> full = fixture().registry.list;
    QList<MediaFolder> shorter = full;
    shorter.removeLast();
    bool useShorter = false;
    double mainMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture().registry.list = useShorter ? shorter : full;
        useShorter = !useShorter;
        run.usage.setNeedsRecalculation();
        state.ResumeTiming();
        QElapsedTimer main;
        main.start();
        run.usage.recalculateFolderStatus();
        mainMs += double(main.nsecsElapsed()) / 1e6;
        run.settle();
    }
    fixture().registry.list = full;
    state.counters["mainMs"] = benchmark::Counter(mainMs / double(state.iterations()));
    state.counters["folders"] = double(run.usage.cachedFolderStatus().size());
}
BENCHMARK(BM_recalculateFolderColours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The query the analysis asks for every file: a used path, a path not used
// with no cached key, and the other mount's path with its key cached.
void BM_isFileUsed(benchmark::State &state)
{
    static std::unique_ptr<Run> run;
    if (!run) {
        ensureSnapshot();
        run = std::make_unique<Run>();
        QCoro::waitFor(run->usage.loadCacheAsync());
    }
    QStringList paths;
    switch (state.range(0)) {
    case 0:
        paths = fixture().someUsed;
        break;
    case 1:
        paths = fixture().someUnused;
        break;
    default:
        for (const QString &path : std::as_const(fixture().someUsed)) {
            const QString other = QString(path).replace(QStringLiteral("/Volumes/Media/"), QStringLiteral("/Volumes/Media 1/"));
            paths.append(other);
            PathCacheQueue::shared().barrierAsync([other] { setCachedVolumeKey(other, makeVolumeKey(other)); });
        }
        PathCacheQueue::shared().drain();
        break;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run->usage.isFileUsed(paths.at(i)));
        if (++i == paths.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_isFileUsed)->Arg(0)->Arg(1)->Arg(2)->ArgName("case");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setVolumeInfoForTesting(nullptr);
    return 0;
}
