// The batch analysis of one media folder against the libraries, after the
// scan: range(0) folder files (in subfolders of 100), range(1) libraries of
// 20,000 media each. Half of each library's media are originals inside its
// bundle, a quarter originals elsewhere on the volume (resolved through
// volume keys), a quarter links into the folder, so that many folder files
// are used. Both forms: library by library, and through a built index.

#include "analysis/AnalysisEngine.h"
#include "analysis/FolderLibraryTracker.h"
#include "core/AnalysisTaskManager.h"
#include "core/VolumePaths.h"
#include "model/MediaFolderEventBus.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include "BenchProcess.h"
#include "model/CollectFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

constexpr int kMediaPerLibrary = 20000;
constexpr int kFilesPerSubfolder = 100;

QString g_volume; // <temporary>/Volumes/Media

QString folderRoot()
{
    return g_volume + QStringLiteral("/Footage");
}

QString folderFile(int i)
{
    return folderRoot() + QStringLiteral("/Card %1/C%2.MOV").arg(i / kFilesPerSubfolder, 4, 10, QChar(u'0')).arg(i);
}

MediaFolder makeFolder(int files)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = folderRoot();
    const QDateTime date(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    for (int s = 0; s * kFilesPerSubfolder < files; ++s) {
        MediaSubfolder sub;
        sub.id = QUuid::createUuid();
        sub.url = folderRoot() + QStringLiteral("/Card %1").arg(s, 4, 10, QChar(u'0'));
        sub.name = sub.url.mid(sub.url.lastIndexOf(u'/') + 1);
        sub.lastModificationDate = date;
        for (int j = 0; j < kFilesPerSubfolder && s * kFilesPerSubfolder + j < files; ++j) {
            MediaFile f;
            f.id = QUuid::createUuid();
            f.url = folderFile(s * kFilesPerSubfolder + j);
            f.name = f.url.mid(f.url.lastIndexOf(u'/') + 1);
            f.sizeBytes = 1000000 + s * kFilesPerSubfolder + j;
            f.modificationDate = date;
            sub.files.append(f);
        }
        sub.recalculateCachedCounts();
        folder.subfolders.append(sub);
    }
    folder.recalculateCachedCounts();
    return folder;
}

LibraryRecords makeLibraries(int libraries, int files)
{
    LibraryRecords records;
    for (int l = 0; l < libraries; ++l) {
        const QString bundle = g_volume + QStringLiteral("/Libraries/Library %1.fcpbundle").arg(l);
        StoredLibraryData record;
        QList<FCPMediaFile> originals, links;
        for (int j = 0; j < kMediaPerLibrary; ++j) {
            FCPMediaFile f;
            f.id = QUuid::createUuid();
            f.sizeBytes = 2000000 + j;
            if (j % 4 < 2) {
                f.name = QStringLiteral("in_%1_%2.mov").arg(l).arg(j);
                f.url = bundle + QStringLiteral("/Event/Original Media/") + f.name;
                originals.append(f);
            } else if (j % 4 == 2) {
                f.name = QStringLiteral("else_%1_%2.mov").arg(l).arg(j);
                f.url = g_volume + QStringLiteral("/Elsewhere/") + f.name;
                originals.append(f);
            } else {
                const int target = (l * 1999 + j) % files;
                f.name = folderFile(target).mid(folderFile(target).lastIndexOf(u'/') + 1);
                f.url = bundle + QStringLiteral("/Event/Original Media/") + f.name;
                f.isSymlink = true;
                f.symlinkTarget = folderFile(target);
                f.sizeBytes = 1000000 + target;
                links.append(f);
            }
        }
        record.originalFiles = originals;
        record.symbolicLinkFiles = links;
        records.insert(bundle, record);
    }
    return records;
}

struct Stores {
    Stores() : profiler(Clock::system()), libraries(Clock::system(), profiler), folderAnalyses(Clock::system(), profiler), fileAnalyses(Clock::system()),
               duplicates(Clock::system()), tasks(Clock::system()) {}
    P2RestartProfiler profiler;
    FCPLibraryStorageManager libraries;
    FolderAnalysisStorageManager folderAnalyses;
    FileAnalysisStorageManager fileAnalyses;
    DuplicateFileStorageManager duplicates;
    AnalysisTaskManager tasks;
    MediaFolderEventBus bus;
    AnalysisServices services()
    {
        return AnalysisServices{Clock::system(), libraries, folderAnalyses, fileAnalyses, duplicates, tasks, bus};
    }
};

SubfolderBatchAnalysis::BatchCallbacks quiet()
{
    SubfolderBatchAnalysis::BatchCallbacks cb;
    cb.onSubfolderAnalyzed = [](QString, FolderAnalysisResult) -> QCoro::Task<> { co_return; };
    cb.onSubfoldersProcessed = [](qint64, qint64) -> QCoro::Task<> { co_return; };
    return cb;
}

IndexSnapshot indexOf(const LibraryRecords &libraries)
{
    IndexSnapshot index;
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
        for (const FCPMediaFile &link : *it->symbolicLinkFiles)
            index.primary[*link.symlinkTarget].append(MediaSourceReference{
                it.key(), libraryDisplayName(it.key()), MatchType::symlink, link.name, link.sizeBytes, MediaKind::video});
    return index;
}

// range(2): 0 library form, 1 index form.
void BM_BatchAfterScan(benchmark::State &state)
{
    const int files = int(state.range(0));
    const int libraryCount = int(state.range(1));
    const bool throughIndex = state.range(2) == 1;
    const MediaFolder folder = makeFolder(files);
    const LibraryRecords libraries = makeLibraries(libraryCount, files);
    std::optional<IndexSnapshot> index;
    if (throughIndex)
        index = indexOf(libraries);
    QStringList subfolders;
    for (const MediaSubfolder &sub : folder.subfolders)
        subfolders.append(sub.url);
    // The engine hands the batch the digest it made (once per library change).
    const LibrarySnapshotID snapshot = LibrarySnapshotID::compute(throughIndex ? LibraryRecords{} : libraries);
    qint64 used = 0;
    const bench::CpuUse before = bench::cpuUse();
    for (auto _ : state) {
        state.PauseTiming();
        clearPathCaches();
        auto stores = std::make_unique<Stores>();
        FolderLibraryTracker tracker(stores->services(), [] { return QList<MediaFolder>{}; });
        SubfolderBatchAnalysis::BatchCallbacks cb = quiet();
        cb.onSubfolderAnalyzed = [&used](QString, FolderAnalysisResult r) -> QCoro::Task<> {
            used += r.usedFiles;
            co_return;
        };
        state.ResumeTiming();
        QCoro::waitFor(tracker.batchAnalysis().analyzeBatch({folder, subfolders, throughIndex ? LibraryRecords{} : libraries, {}, index, snapshot},
                                            cb));
        state.PauseTiming();
        stores->folderAnalyses.prepareForFactoryReset();
        stores.reset(); // the stores' teardown is no part of the batch
        state.ResumeTiming();
    }
    state.counters["files"] = files;
    state.counters["libraryMedia"] = double(libraryCount) * kMediaPerLibrary;
    state.counters["usedPerRun"] = double(used) / double(state.iterations());
    bench::putCpuUse(state, before, double(state.iterations()));
}
BENCHMARK(BM_BatchAfterScan)
    ->Args({50000, 25, 0})
    ->Args({100000, 50, 0})
    ->Args({100000, 50, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One library of 20,000 media against the folder side of 100,000 files,
// on one thread: the unit the batch runs once per library.
void BM_MatchOneLibrary(benchmark::State &state)
{
    const MediaFolder folder = makeFolder(100000);
    const LibraryRecords libraries = makeLibraries(1, 100000);
    QList<MediaFile> files = allFilesOf(folder);
    QStringList paths;
    QHash<QString, QString> keys;
    VolumeKeyResolver resolver;
    for (const MediaFile &f : files) {
        paths.append(f.url);
        if (auto k = resolver.key(f.url))
            keys.insert(f.url, *k);
    }
    FolderSide side = FolderSide::make(paths, keys);
    side.addReuseCandidates(files);
    for (auto _ : state) {
        VolumeKeyResolver perLibrary;
        benchmark::DoNotOptimize(
            SubfolderBatchAnalysis::matchLibraryForBatch(libraries.cbegin().key(), libraries.cbegin().value(), side, perLibrary));
    }
}
BENCHMARK(BM_MatchOneLibrary)->Unit(benchmark::kMillisecond);

// The whole engine: reuse check, the batch, the root match.
void BM_EngineAfterScan(benchmark::State &state)
{
    const int files = int(state.range(0));
    const int libraryCount = int(state.range(1));
    const MediaFolder folder = makeFolder(files);
    const LibraryRecords libraries = makeLibraries(libraryCount, files);
    EngineInput in;
    in.folder = folder;
    QHash<QString, qint64> counts;
    collectAnalyzableSubfolderCounts(folder.subfolders, in.subfolderURLs, counts);
    in.libraries = libraries;
    in.folderURL = folderRoot();
    EngineCallbacks cb;
    cb.onStep1Progress = [](double) -> QCoro::Task<> { co_return; };
    cb.onSubfolderCompleted = [](qint64) -> QCoro::Task<> { co_return; };
    cb.onBatchProgress = [](QString, double) -> QCoro::Task<> { co_return; };
    for (auto _ : state) {
        state.PauseTiming();
        clearPathCaches();
        auto stores = std::make_unique<Stores>();
        FolderLibraryTracker tracker(stores->services(), [] { return QList<MediaFolder>{}; });
        state.ResumeTiming();
        in.librarySnapshot = LibrarySnapshotID::compute(libraries); // the batch computes it once per run
        QCoro::waitFor(runAnalysisEngine(tracker, in, cb, CancellationToken::none()));
        state.PauseTiming();
        stores->folderAnalyses.prepareForFactoryReset();
        stores.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = files;
    state.counters["libraryMedia"] = double(libraryCount) * kMediaPerLibrary;
}
BENCHMARK(BM_EngineAfterScan)->Args({50000, 25})->Args({100000, 50})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("REELCASK_VOLUMES_DIR", (dir.path() + QStringLiteral("/Volumes")).toUtf8());
    g_volume = dir.path() + QStringLiteral("/Volumes/Media");
    QDir().mkpath(folderRoot());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
