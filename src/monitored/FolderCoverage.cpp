#include "monitored/FolderCoverage.h"

#include "core/PathContainment.h"
#include "monitored/MonitoredPaths.h"

#include <algorithm>

namespace rc {

FolderCoverage::FolderCoverage(const QList<MonitoredFolder> &folders,
                               const QHash<QUuid, QStringList> &folderLibraries, const QSet<QUuid> &removedIds)
{
    for (const MonitoredFolder &folder : folders) {
        if (removedIds.contains(folder.id))
            continue;
        for (const std::optional<QString> &path : {folder.resolvedURL, folder.lastKnownPath})
            if (path)
                m_folderPaths.append(monitoredPathForm(*path));
        for (const QString &library : folderLibraries.value(folder.id))
            m_listed.insert(library);
    }
}

bool FolderCoverage::covers(const QString &libraryPath) const
{
    const QString path = monitoredPathForm(libraryPath);
    if (std::any_of(m_folderPaths.cbegin(), m_folderPaths.cend(),
                    [&path](const QString &folder) { return isSameOrInside(path, folder); }))
        return true;
    return m_listed.contains(path);
}

} // namespace rc
