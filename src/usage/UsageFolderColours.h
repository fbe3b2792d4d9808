#pragma once

#include "model/MediaFolder.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileUsageManager;
struct GlobalUsageState;

// Folder colours: the full recalculation over every registered folder, on a
// copy in the pool and published back unless the used folders changed
// meanwhile, the incremental refresh above given files, and the folder query
// of page 2 (which asks for a due recalculation at most once per interval).
class UsageFolderColours
{
public:
    UsageFolderColours(GlobalFileUsageManager &owner, GlobalUsageState &state) : m_owner(owner), m_state(state) {}

    // The registered folders' paths and their subfolders', in pre-order.
    static QStringList allFolderPaths(const QList<MediaFolder> &folders);

    void recalculateFolderStatus();
    void refreshFolderColorsForPaths(const QSet<QString> &paths);
    bool isFolderUsed(const QString &folderPath);

private:
    QCoro::Task<> recalculateFolderStatusAsync();
    QCoro::Task<> runRecalculation(quint64 generation);
    QCoro::Task<> runColorRefresh(QSet<QString> paths, QSet<QString> usedFolders);

    GlobalFileUsageManager &m_owner;
    GlobalUsageState &m_state;
};

} // namespace rc
