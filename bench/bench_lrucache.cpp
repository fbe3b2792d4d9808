// get/put pairs on a cache of 10,000 entries: all hits, a working set twice
// the entry limit (misses and batch evictions by count), and the same churn
// bounded by bytes (repeated tenth-of-the-entries passes).

#include "core/LRUCache.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace rc;

namespace {

constexpr int cacheEntries = 10000;

const QStringList &benchKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (int i = 0; i < 2 * cacheEntries; ++i)
            list.append(QStringLiteral("/Volumes/Media/Project %1/Clip %2.mov").arg(i % 97).arg(i));
        return list;
    }();
    return keys;
}

using Cache = LRUCache<QString, qint64>;

void runPairs(benchmark::State &state, Cache &cache, int keySpan)
{
    const QStringList &keys = benchKeys();
    qint64 i = state.thread_index() * 7919;
    for (auto _ : state) {
        const QString &key = keys[int(i % keySpan)];
        benchmark::DoNotOptimize(cache.value(key));
        cache.setValue(key, i, 100);
        ++i;
    }
    state.SetItemsProcessed(state.iterations()); // one item = one get/put pair
}

void BM_GetPutAllHits(benchmark::State &state)
{
    static Cache cache(cacheEntries, qint64(1) << 40);
    if (state.thread_index() == 0)
        for (int i = 0; i < cacheEntries; ++i)
            cache.setValue(benchKeys()[i], i, 100);
    runPairs(state, cache, cacheEntries);
}
BENCHMARK(BM_GetPutAllHits)->Threads(1)->Threads(4)->UseRealTime();

void BM_GetPutEvictByCount(benchmark::State &state)
{
    Cache cache(cacheEntries, qint64(1) << 40);
    runPairs(state, cache, 2 * cacheEntries);
}
BENCHMARK(BM_GetPutEvictByCount);

void BM_GetPutEvictByBytes(benchmark::State &state)
{
    Cache cache(10 * cacheEntries, qint64(cacheEntries) * 100);
    runPairs(state, cache, 2 * cacheEntries);
}
BENCHMARK(BM_GetPutEvictByBytes);

} // namespace

BENCHMARK_MAIN();
