#include "platform/FreeMemoryRelease.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rc::platform {

void releaseFreeMemoryInBackground()
{
#if defined(__GLIBC__)
    // Every arena, and the free pages inside the heap as well as its top.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void limitAllocatorArenas()
{
#if defined(__GLIBC__)
    constexpr int kArenas = 4;
    (void)mallopt(M_ARENA_MAX, kArenas);
#endif
}

} // namespace rc::platform
