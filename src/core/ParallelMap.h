#pragma once

// Data-parallel loops whose calling thread takes part.
//
// QtConcurrent's blocking maps park the caller until pool threads have done
// every item. Called from a pool thread while the other threads of that pool
// do the same, nobody is left to run the items and every caller waits for
// ever: on a two-core machine two restores side by side were enough. Here the
// caller claims items itself, and helpers that start late find nothing left,
// so the loop finishes whatever the pool is busy with.

#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace rc {

// Runs body(0) ... body(count - 1), each once, on the calling thread and on at
// most maxThreadCount() - 1 helpers of `pool` (the global pool if null). An
// exception from the body stops the items not yet claimed and is rethrown here
// once the claimed ones are done.
void parallelFor(qsizetype count, const std::function<void(qsizetype)> &body, QThreadPool *pool = nullptr);

// The map of every item, in the items' order.
template <typename Sequence, typename Map>
auto parallelMapped(const Sequence &items, Map &&map, QThreadPool *pool = nullptr)
{
    using Item = typename Sequence::value_type;
    using Result = std::decay_t<std::invoke_result_t<Map &, const Item &>>;
    // Results need not be default-constructible.
    std::vector<std::optional<Result>> made(size_t(items.size()));
    parallelFor(
        items.size(), [&](qsizetype i) { made[size_t(i)].emplace(std::invoke(map, items[i])); }, pool);
    QList<Result> out;
    out.reserve(items.size());
    for (std::optional<Result> &result : made)
        out.append(std::move(*result));
    return out;
}

// parallelMapped for a caller that must not wait on it (a coroutine that
// awaits the future): the map runs from one of `pool`'s threads (the global
// pool if null), which takes part, with at most the pool's other threads as
// helpers. The task keeps its own copies of the items and the map.
template <typename Sequence, typename Map>
auto parallelMappedInBackground(Sequence items, Map map, QThreadPool *pool = nullptr)
{
    QThreadPool *const on = pool ? pool : QThreadPool::globalInstance();
    return QtConcurrent::run(on, [items = std::move(items), map = std::move(map), on] {
        return parallelMapped(items, map, on);
    });
}

// A list whose element i is a copy of source(i), for i below count, copied in
// parallel chunks. Copying a large record is mostly waiting for its texts'
// reference counts to come from memory, which several threads do side by
// side; each element is built once in place rather than default-built and
// then assigned. T's copy must not throw (Qt's implicitly shared values and
// plain data): a slot half built could not be undone.
template <typename T, typename Source>
QList<T> parallelCopied(qsizetype count, Source &&source, QThreadPool *pool = nullptr)
{
    QArrayDataPointer<T> out(QTypedArrayData<T>::allocate(count));
    if (count == 0)
        return QList<T>(out);
    constexpr qsizetype kChunk = 2048;
    T *const target = out.data();
    const qsizetype chunks = (count + kChunk - 1) / kChunk;
    parallelFor(
        chunks,
        [&](qsizetype chunk) {
            const qsizetype end = std::min(count, (chunk + 1) * kChunk);
            for (qsizetype i = chunk * kChunk; i < end; ++i)
                new (target + i) T(std::invoke(source, i));
        },
        pool);
    out.size = count;
    return QList<T>(out);
}

// std::stable_sort of `items` by `less`, with runs sorted on the pool side by
// side and then merged pairwise (each merge keeps the earlier run's items
// first among equals, so the order is the one std::stable_sort gives). For a
// comparison that costs memory reads, such as collator keys, the runs are most
// of the time; a few thousand items are sorted in place.
template <typename T, typename Less>
void parallelStableSort(std::vector<T> &items, Less less, QThreadPool *pool = nullptr)
{
    constexpr size_t kMinRun = 8192, kMaxRuns = 8;
    size_t runs = 1;
    while (runs < kMaxRuns && runs * 2 * kMinRun <= items.size())
        runs *= 2;
    if (runs == 1) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<size_t> bounds(runs + 1);
    for (size_t r = 0; r <= runs; ++r)
        bounds[r] = items.size() * r / runs;
    parallelFor(
        qsizetype(runs),
        [&](qsizetype r) { std::stable_sort(items.begin() + bounds[size_t(r)], items.begin() + bounds[size_t(r) + 1], less); },
        pool);
    std::vector<T> other(items.size());
    std::vector<T> *from = &items, *to = &other;
    for (size_t width = 1; width < runs; width *= 2) {
        parallelFor(
            qsizetype(runs / (2 * width)),
            [&](qsizetype pair) {
                const size_t lo = bounds[size_t(pair) * 2 * width], mid = bounds[size_t(pair) * 2 * width + width],
                             hi = bounds[size_t(pair) * 2 * width + 2 * width];
                std::merge(std::make_move_iterator(from->begin() + lo), std::make_move_iterator(from->begin() + mid),
                           std::make_move_iterator(from->begin() + mid), std::make_move_iterator(from->begin() + hi),
                           to->begin() + lo, less);
            },
            pool);
        std::swap(from, to);
    }
    if (from != &items)
        items.swap(other);
}

} // namespace rc
