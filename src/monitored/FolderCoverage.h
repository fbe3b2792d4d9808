#pragma once

#include "model/MonitoredFolder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace rc {

// Whether a library stays covered once some monitored folders go: it lies
// in (or is) one of the other folders, by its resolved or last known path,
// or one of them lists it. Nested monitored folders share such libraries.
// Made once for a removal: the folders' paths are put in path form once, not
// once for every library asked about (a drive search takes back hundreds of
// folders at once, each asking for its libraries).
class FolderCoverage
{
public:
    FolderCoverage(const QList<MonitoredFolder> &folders, const QHash<QUuid, QStringList> &folderLibraries,
                   const QSet<QUuid> &removedIds);

    bool covers(const QString &libraryPath) const;

private:
    QStringList m_folderPaths;
    QSet<QString> m_listed;
};

} // namespace rc
