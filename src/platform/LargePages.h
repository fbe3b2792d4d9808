#pragma once

#include <QtGlobal>

namespace rc::platform {

// Asks that the memory of [data, data + size) be backed by large pages
// where the system has them for the asking (Linux's transparent huge pages
// in their "madvise" mode). A store file of 40 MB read into fresh memory
// took one page fault per 4 KiB, a tenth of the start's CPU in the kernel;
// with 2 MiB pages it takes a few dozen. Only the whole large pages inside
// the range are asked for; nothing where there is no such call.
void preferLargePages(void *data, qsizetype size);

} // namespace rc::platform
