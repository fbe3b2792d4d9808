#include "metadata/SelfHealSweep.h"
#include "core/PathComponents.h"

#include "metadata/PreloadQueueOrder.h"
#include "platform/DirectoryWalker.h"

#include <QHash>
#include <QThread>

#include <algorithm>

namespace rc {

namespace {

} // namespace

DirStat healDirectory(const QString &folderPath, const QStringList &wantedPaths)
{
    DirStat stat;
    stat.wanted = wantedPaths.size();
    QHash<QString, QString> byName;
    for (const QString &path : wantedPaths)
        byName.insert(lastPathComponent(path).normalized(QString::NormalizationForm_C), path);

    platform::WalkOptions options;
    options.skipHidden = true;
    options.wantStat = true;
    options.maxDepth = 1;
    const QDateTime listedAt = QDateTime::currentDateTimeUtc();
    const bool listed = platform::listDirectory(folderPath, options, [&](const platform::DirEntry &entry) {
        ++stat.entriesListed;
        const auto wanted = byName.constFind(entry.name.normalized(QString::NormalizationForm_C));
        if (wanted == byName.cend())
            return platform::WalkAction::skipChildren;
        ++stat.matched;
        if (entry.isSymlink() || entry.size < 1)
            return platform::WalkAction::skipChildren;
        const QDateTime modified =
            entry.modifiedMs ? QDateTime::fromMSecsSinceEpoch(*entry.modifiedMs, Qt::UTC) : listedAt;
        stat.healed.append({*wanted, entry.size, modified});
        return platform::WalkAction::skipChildren;
    });
    if (!listed) {
        DirStat failed;
        failed.dirsThrew = 1;
        failed.wanted = wantedPaths.size();
        return failed;
    }
    stat.dirsListed = 1;
    return stat;
}

QList<std::pair<QString, QStringList>> groupByParentFolder(const QStringList &paths)
{
    QList<std::pair<QString, QStringList>> groups;
    QHash<QString, qsizetype> indexOf;
    for (const QString &path : paths) {
        const QString folder = parentPathText(path);
        const auto it = indexOf.constFind(folder);
        if (it == indexOf.cend()) {
            indexOf.insert(folder, groups.size());
            groups.append({folder, QStringList{path}});
        } else {
            groups[*it].second.append(path);
        }
    }
    return groups;
}

int sweepWidth()
{
    return std::clamp(QThread::idealThreadCount(), 2, 4);
}

} // namespace rc
