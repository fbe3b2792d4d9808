// The reverse index at scale: 50 libraries of 20,000 references each.

#include "crossindex/CrossAnalysisService.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace rc;

namespace {

constexpr int kLibraries = 50;
constexpr int kReferencesPerLibrary = 20000;

QString libraryPath(int i)
{
    return QStringLiteral("/bench/Work/Library %1.fcpbundle").arg(i);
}

// Half originals inside the bundle, half links into a media folder that each
// group of kSharing libraries shares (so a link target, and its name-size
// key, is used by kSharing libraries). REVERSEINDEX_SHARING overrides it.
int sharing()
{
    static const int n = qEnvironmentVariableIsSet("REVERSEINDEX_SHARING")
                             ? qMax(1, qEnvironmentVariableIntValue("REVERSEINDEX_SHARING"))
                             : 5;
    return n;
}

StoredLibraryData libraryRecord(int library, int references, int salt = 0)
{
    StoredLibraryData record;
    QList<FCPMediaFile> originals, links;
    const QString path = libraryPath(library);
    for (int j = 0; j < references; ++j) {
        FCPMediaFile f;
        f.id = QUuid::createUuid();
        f.sizeBytes = 1000 + j + salt;
        if (j % 2 == 0) {
            f.name = QStringLiteral("orig_%1_%2.mov").arg(library).arg(j);
            f.url = path + QStringLiteral("/Event/Original Media/") + f.name;
            originals.append(f);
        } else {
            f.name = QStringLiteral("clip_%1_%2.mov").arg(library / sharing()).arg(j + salt);
            f.url = path + QStringLiteral("/Event/Original Media/") + f.name;
            f.isSymlink = true;
            f.symlinkTarget = QStringLiteral("/bench/Media/Footage/") + f.name;
            links.append(f);
        }
    }
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    return record;
}

const CrossAnalysisService::Libraries &libraries()
{
    static const CrossAnalysisService::Libraries all = [] {
        CrossAnalysisService::Libraries out;
        for (int i = 0; i < kLibraries; ++i)
            out.insert(libraryPath(i), libraryRecord(i, kReferencesPerLibrary));
        return out;
    }();
    return all;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<P2RestartProfiler> profiler;
    std::unique_ptr<FCPLibraryStorageManager> store;
    std::unique_ptr<FolderAnalysisStorageManager> folders;
    std::unique_ptr<CrossAnalysisService> service;
    Fixture()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        profiler = std::make_unique<P2RestartProfiler>();
        store = std::make_unique<FCPLibraryStorageManager>(Clock::system(), *profiler);
        folders = std::make_unique<FolderAnalysisStorageManager>(Clock::system(), *profiler);
        service = std::make_unique<CrossAnalysisService>(Clock::system(), *store, *folders);
    }
    ~Fixture() { service->prepareForFactoryReset(); } // no save of the bench's index
};

void settle(CrossAnalysisService &service)
{
    QCoro::waitFor(service.waitForIndexChanges());
    QCoreApplication::processEvents();
}

} // namespace

// Start-up build, as the bootstrap awaits it (pairs, snapshot id, install).
static void BM_BuildIndex(benchmark::State &state)
{
    const auto &all = libraries();
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        state.ResumeTiming();
        QCoro::waitFor(f->service->buildIndexAsync(all));
        state.PauseTiming();
        settle(*f->service); // the stable-key completion, outside the timing
        f.reset();           // so is freeing the index at the end of a round
        state.ResumeTiming();
    }
    state.counters["references"] = double(kLibraries) * kReferencesPerLibrary;
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The parts of the build, alone.
static void BM_BuildParts(benchmark::State &state)
{
    const auto &all = libraries();
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(ReverseIndexBuilder::build(all).primaryIndex().size());
        else
            benchmark::DoNotOptimize(LibrarySnapshotID::compute(all).hash.size());
    }
}
BENCHMARK(BM_BuildParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// One library replaced in the full index; range(0) is that library's size.
static void BM_UpdateOneLibrary(benchmark::State &state)
{
    Fixture f;
    QCoro::waitFor(f.service->buildIndexAsync(libraries()));
    settle(*f.service);
    const int size = int(state.range(0));
    const StoredLibraryData a = libraryRecord(7, size, 1);
    const StoredLibraryData b = libraryRecord(7, size, 2);
    bool flip = false;
    for (auto _ : state) {
        QCoro::waitFor(f.service->updateIndex(libraryPath(7), flip ? a : b));
        flip = !flip;
    }
}
BENCHMARK(BM_UpdateOneLibrary)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The main-thread part of an update alone.
static void BM_ReplaceLibraryData(benchmark::State &state)
{
    ReverseIndexData data = ReverseIndexBuilder::build(libraries());
    const auto a = ReverseIndexBuilder::contribution(libraryPath(7), libraryRecord(7, 20000, 1));
    const auto b = ReverseIndexBuilder::contribution(libraryPath(7), libraryRecord(7, 20000, 2));
    bool flip = false;
    for (auto _ : state) {
        data.replaceLibrary(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_ReplaceLibraryData)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_Contribution(benchmark::State &state)
{
    const auto record = libraryRecord(7, 20000, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReverseIndexBuilder::contribution(libraryPath(7), record).pathPairs.size());
}
BENCHMARK(BM_Contribution)->Unit(benchmark::kMillisecond)->Iterations(20);

// Same name and size elsewhere, for one file of the page 2 list.
static void BM_LibraryUsages(benchmark::State &state)
{
    Fixture f;
    QCoro::waitFor(f.service->buildIndexAsync(libraries()));
    settle(*f.service);
    qsizetype found = 0;
    for (auto _ : state) {
        const auto refs = f.service->libraryUsages(QStringLiteral("CLIP_0_101.mov"), 1101);
        found = refs.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_LibraryUsages)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
