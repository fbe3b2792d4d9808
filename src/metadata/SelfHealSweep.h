#pragma once

#include "metadata/HealedSize.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rc {

// What listing one folder gave.
struct DirStat {
    QList<HealedSize> healed;
    int dirsListed = 0;  // 1 when the folder could be listed
    int dirsThrew = 0;   // 1 when the listing failed
    qint64 entriesListed = 0;
    qint64 matched = 0;  // listed entries whose name is a wanted file's
    qint64 wanted = 0;
};

// Lists the folder's own entries once (hidden ones skipped), with size, date
// and link flag, and repairs each wanted file from the entry of the same
// name: names compared exactly after NFC composition, case-sensitively. An
// entry that is a symbolic link or has no size repairs nothing. Blocking.
DirStat healDirectory(const QString &folderPath, const QStringList &wantedPaths);

// The wanted paths grouped by their parent folder's path, each group in the
// given order, folders in order of first appearance.
QList<std::pair<QString, QStringList>> groupByParentFolder(const QStringList &paths);

// The number of folders listed at once: the processor count within 2 to 4.
int sweepWidth();

} // namespace rc
