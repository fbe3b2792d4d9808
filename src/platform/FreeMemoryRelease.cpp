#include "platform/FreeMemoryRelease.h"

#include <QThreadPool>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rc::platform {

#if defined(__GLIBC__)
namespace {

// glibc's own padding, which a user can set through its environment.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kRestoreTopPad = 16 * 1024 * 1024;

bool topPadIsTheUsers()
{
    static const bool set = qEnvironmentVariableIsSet("MALLOC_TOP_PAD_");
    return set;
}

} // namespace
#endif

void releaseFreeMemoryInBackground()
{
#if defined(__GLIBC__)
    // The padding goes back first, or the trim would keep it in every arena.
    if (!topPadIsTheUsers())
        (void)mallopt(M_TOP_PAD, kDefaultTopPad);
    // Every arena, and the free pages inside the heap as well as its top.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void limitAllocatorArenas()
{
#if defined(__GLIBC__)
    constexpr int kArenas = 4;
    (void)mallopt(M_ARENA_MAX, kArenas);
    // A thread's arena grows by a system call per step, each taking the
    // address space's lock that every other thread's first touch of a page
    // waits on: the restore's arenas grow in large steps instead (the pages
    // of a step are only reserved until touched).
    if (!topPadIsTheUsers())
        (void)mallopt(M_TOP_PAD, kRestoreTopPad);
#endif
}

} // namespace rc::platform
