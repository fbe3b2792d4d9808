// Volume keys for a large batch (one scan's worth of paths on four volumes),
// and the cost of a volume-name lookup that hits the cache.

#include "core/VolumePaths.h"
#include "platform/VolumeInfo.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

// Four volumes under "/Volumes" plus the internal disk; never touches the
// real file system.
class BenchVolumes final : public platform::VolumeInfoProvider
{
public:
    std::optional<QString> volumeName(const QString &path) const override
    {
        if (path == u'/')
            return QStringLiteral("Macintosh HD");
        if (path.startsWith(u"/Volumes/"))
            return path.mid(9);
        return std::nullopt;
    }
    std::optional<bool> volumeIsLocal(const QString &) const override { return true; }
    QString volumesFolder() const override { return QStringLiteral("/Volumes"); }
    QString internalDiskName() const override { return QStringLiteral("Macintosh HD"); }
};

BenchVolumes g_volumes;

// 100,000 paths, 25,000 on each of /Volumes/Media, /Volumes/Archive,
// /Volumes/NAS and the internal disk (/Users/...), interleaved.
const QStringList &batchPaths()
{
    static const QStringList paths = [] {
        const QStringList roots{QStringLiteral("/Volumes/Media"), QStringLiteral("/Volumes/Archive"),
                                QStringLiteral("/Volumes/NAS"), QStringLiteral("/Users/editor")};
        QStringList list;
        list.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            list.append(QStringLiteral("%1/Projects/Project %2/Footage/Day %3/Clip_%4.mov")
                            .arg(roots.at(i % 4))
                            .arg(i / 5000)
                            .arg(i / 500 % 10)
                            .arg(i, 6, 10, QLatin1Char('0')));
        return list;
    }();
    return paths;
}

void clearCaches()
{
    PathCacheQueue::shared().barrierAsync(clearPathCaches);
    PathCacheQueue::shared().drain();
}

// Names already cached: the steady state of a running app. Freeing the
// result is the caller's cost (it usually goes on into the key cache), so it
// is left out of the timing.
void BM_makeVolumeKeys(benchmark::State &state)
{
    const QStringList &paths = batchPaths();
    QHash<QString, QString> keys;
    for (auto _ : state) {
        keys = QCoro::waitFor(makeVolumeKeys(paths, true));
        benchmark::DoNotOptimize(keys);
        state.PauseTiming();
        if (keys.size() != paths.size())
            state.SkipWithError("missing keys");
        keys = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_makeVolumeKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every iteration starts with empty caches: four name queries per batch.
void BM_makeVolumeKeysColdNames(benchmark::State &state)
{
    const QStringList &paths = batchPaths();
    for (auto _ : state) {
        state.PauseTiming();
        clearCaches();
        state.ResumeTiming();
        QHash<QString, QString> keys = QCoro::waitFor(makeVolumeKeys(paths, true));
        benchmark::DoNotOptimize(keys);
        state.PauseTiming();
        keys = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_makeVolumeKeysColdNames)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the batch users do: make the keys, then store them (the write drained
// so that its cost is counted).
void BM_makeAndStoreVolumeKeys(benchmark::State &state)
{
    const QStringList &paths = batchPaths();
    for (auto _ : state) {
        state.PauseTiming();
        clearCaches();
        state.ResumeTiming();
        storeVolumeKeys(QCoro::waitFor(makeVolumeKeys(paths, true)));
        PathCacheQueue::shared().drain();
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_makeAndStoreVolumeKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// One cachedVolumeName that hits (no LRU bookkeeping: a shared-lock hash
// lookup), from one thread and from four at once.
void BM_cachedVolumeNameHit(benchmark::State &state)
{
    const QString path = QStringLiteral("/Volumes/Media/Projects/Project 1/Footage/Clip_000001.mov");
    if (!cachedVolumeName(path))
        state.SkipWithError("no name");
    PathCacheQueue::shared().drain();
    for (auto _ : state)
        benchmark::DoNotOptimize(cachedVolumeName(path));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_cachedVolumeNameHit)->Threads(1)->Threads(4)->UseRealTime();

// A read-through that hits the volume-key cache.
void BM_volumeKeyReadThroughHit(benchmark::State &state)
{
    const QString path = QStringLiteral("/Volumes/Media/Projects/Project 1/Footage/Clip_000001.mov");
    volumeKeyReadThrough(path);
    PathCacheQueue::shared().drain();
    for (auto _ : state)
        benchmark::DoNotOptimize(volumeKeyReadThrough(path));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_volumeKeyReadThroughHit)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The batch awaits thread-pool futures, which needs an application and an
    // event loop on this thread (QCoro::waitFor runs one).
    QCoreApplication app(argc, argv);
    platform::setVolumeInfoForTesting(&g_volumes);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setVolumeInfoForTesting(nullptr);
    return 0;
}
