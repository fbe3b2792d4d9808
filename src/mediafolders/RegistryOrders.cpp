#include "mediafolders/RegistryOrders.h"

namespace rc {

void sortByMatchedFileCount(QList<LibraryMatch> &matches)
{
    std::stable_sort(matches.begin(), matches.end(), [](const LibraryMatch &a, const LibraryMatch &b) {
        return a.matchedFiles.size() > b.matchedFiles.size();
    });
}

} // namespace rc
