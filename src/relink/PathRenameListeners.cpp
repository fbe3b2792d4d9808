#include "relink/PathRenameListeners.h"

#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"

namespace rc {

std::optional<QUuid> folderHoldingPath(const QList<MediaFolder> &folders, const QString &path)
{
    const QString file = standardizedPath(path);
    std::optional<QUuid> best;
    qsizetype bestLength = -1;
    for (const MediaFolder &folder : folders) {
        const std::optional<QString> &root = folder.resolvedURL ? folder.resolvedURL : folder.lastKnownPath;
        if (!root)
            continue;
        const QString folderPath = standardizedPath(*root);
        if (isSameOrInside(file, folderPath) && folderPath.size() > bestLength) {
            best = folder.id;
            bestLength = folderPath.size();
        }
    }
    return best;
}

void RegistryRenameListener::pathRenamed(const QString &oldPath, const QString &)
{
    if (const std::optional<QUuid> folder = folderHoldingPath(m_registry.folders(), oldPath))
        m_registry.refreshFolder(*folder); // detached; the registry publishes the new tree
}

void CrossIndexRenameListener::pathRenamed(const QString &oldPath, const QString &newPath)
{
    m_index.refreshLibrariesReferencing({standardizedPath(oldPath), standardizedPath(newPath)});
}

} // namespace rc
