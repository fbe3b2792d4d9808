#include "repositories/ContainsUnresolvedSymlinkSize.h"

#include <algorithm>

namespace rc {

bool containsUnresolvedSymlinkSize(const QList<FCPMediaFile> &files)
{
    return std::any_of(files.cbegin(), files.cend(),
                       [](const FCPMediaFile &file) { return file.isSymlink && file.sizeBytes == -1; });
}

} // namespace rc
