#include "analysis/FolderPrefetchManager.h"

namespace rc {

FolderPrefetchManager &FolderPrefetchManager::shared()
{
    static FolderPrefetchManager instance;
    return instance;
}

void FolderPrefetchManager::cancel()
{
    m_isPrefetching = false;
    emit isPrefetchingChanged();
    m_currentFolderName.clear();
    emit currentFolderNameChanged();
    m_progress = {};
    emit progressChanged();
    m_folderProgress.clear();
}

double FolderPrefetchManager::progressForFolder(const QString &folderPath) const
{
    const QString prefix = folderPath + u'/';
    qint64 current = 0;
    qint64 total = 0;
    for (auto it = m_folderProgress.cbegin(); it != m_folderProgress.cend(); ++it) {
        if (it.key() == folderPath || it.key().startsWith(prefix)) {
            current += it->current;
            total += it->total;
        }
    }
    return total < 1 ? 0.0 : double(current) / double(total);
}

} // namespace rc
