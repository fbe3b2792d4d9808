#include "model/MediaSubfolder.h"

#include "model/MediaTreeCounting.h"

namespace rc {

void MediaSubfolder::recalculateCachedCounts()
{
    for (MediaSubfolder &sub : subfolders)
        sub.recalculateCachedCounts();
    setCountsFromOwnFilesAndDirectSubfolders(*this);
}

} // namespace rc
