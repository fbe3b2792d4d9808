#pragma once

// The two list orders of the registry and the folder analysis. Both sorts
// are stable: elements that compare equal keep their relative order.

#include "core/FinderOrder.h"
#include "model/FolderAnalysisResult.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace rc {

// Tree order: the subfolders and the files at each level of a folder tree,
// by name, ascending. One routine for MediaSubfolder and MediaFile lists.
template<typename Node>
void sortByTreeOrder(QList<Node> &nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node &a, const Node &b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
}

// Library-match order: the libraries that match most files first.
void sortByMatchedFileCount(QList<LibraryMatch> &matches);

} // namespace rc
