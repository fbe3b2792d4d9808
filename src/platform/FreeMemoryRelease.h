#pragma once

namespace rc::platform {

// Gives the allocator's free memory back to the system. A restore leaves
// much of it: the texts of the store files, the index's build lists and the
// decoders' buffers are freed once the records are made, and glibc keeps
// the freed pages in each of its arenas (one per thread that allocated) for
// later allocations that a settled process never makes. Runs on a worker
// (walking every arena takes milliseconds); nothing where the allocator
// has no such call.
void releaseFreeMemoryInBackground();

// Caps the allocator's arenas at a few: glibc makes one for each thread that
// meets a busy one, up to eight a core, and each keeps its own free pages
// between the records a restore leaves behind. Measured with 100,000 cached
// files (a start-up's resident memory against one without them, 15 cores):
// 1.57 KiB a file with the default, 1.40 with 8 arenas, 1.17 with 4, 1.13
// with 2; the restore as fast with 4 as with the default, a third slower
// with 2. Arenas already made are kept. Nothing where the allocator has no
// such setting.
void limitAllocatorArenas();

} // namespace rc::platform
