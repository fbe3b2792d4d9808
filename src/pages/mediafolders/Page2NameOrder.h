#pragma once

#include <QList>
#include <QStringView>

namespace rc {

// The positions of `names` in the Finder's name order (finderCompare), equal
// names keeping their order; with `groups` (one per name), a lower group
// first. For the page's long lists (a drive's unused files, a library's
// matches), which would otherwise pay for one collation key per name.
QList<qsizetype> finderNameOrder(const QList<QStringView> &names, const QList<int> &groups = {});

} // namespace rc
