// The plain getdents64 + statx walk (PlainWalk.h) as a process of its own:
// the anchor of the folder scan's own process. It loads only what the
// walk's extension rule needs (the media folders' library and Qt Core), so
// that starting it costs what starting any small Qt program costs.
// Arguments: the folder, the number of threads.

#include "PlainWalk.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const rc::bench::PlainWalkCounts counts =
        rc::bench::plainWalk(QString::fromLocal8Bit(argv[1]), std::max(1, std::atoi(argv[2])));
    std::printf("%lld %lld\n", static_cast<long long>(counts.listed), static_cast<long long>(counts.statted));
    return counts.listed > 0 ? 0 : 1;
}
