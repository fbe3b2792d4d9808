#include "core/RealFolderPaths.h"

#include <QFileInfo>

namespace rc {

std::optional<QString> RealFolderPaths::realPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    const QString folder = path.left(slash);
    auto it = m_realFolders.find(folder);
    if (it == m_realFolders.end()) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const bool linked = !canonical.isEmpty() && canonical != folder;
        it = m_realFolders.insert(folder, linked ? std::optional<QString>(canonical) : std::nullopt);
    }
    if (!*it)
        return std::nullopt;
    return **it + path.mid(slash);
}

} // namespace rc
