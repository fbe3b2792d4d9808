#pragma once

#include <QThreadPool>

#include <memory>
#include <utility>

namespace rc {

// Frees `value` on a thread of the global pool instead of the caller's: a
// batch's containers (a folder's 50,000 files, paths and keys, a tracker's
// changed-key sets) take tens of milliseconds to free, which the main thread
// would otherwise spend between two turns of its event loop. The caller gives
// up its own reference (move it in), so that the pool's is the last one.
template<typename T>
void releaseOffMainThread(T &&value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace rc
