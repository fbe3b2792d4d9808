#include "analysis/FolderUsageMirror.h"

#include "analysis/FolderMatching.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/CollectFiles.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

bool isUsedPath(const QString &path, const QSet<QString> &usedPaths, const QSet<QString> &usedKeys)
{
    if (usedPaths.contains(path) || usedPaths.contains(usagePathKey(path)))
        return true;
    if (usedKeys.isEmpty())
        return false;
    const std::optional<QString> key = PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
    return key && usedKeys.contains(*key);
}

void collectPaths(const QList<MediaSubfolder> &subfolders, QSet<QString> &paths)
{
    for (const MediaSubfolder &sub : subfolders) {
        for (const MediaFile &file : sub.files)
            paths.insert(file.url);
        collectPaths(sub.subfolders, paths);
    }
}

} // namespace

FolderUsageMirror::FolderUsageMirror(AnalysisServices services, MediaFoldersManager &registry)
    : m_services(services), m_registry(&registry)
{
}

QSet<QString> FolderUsageMirror::usedPathsOf(const QList<MediaFile> &files,
                                                    const QList<MediaSubfolder> &subfolders,
                                                    const QSet<QString> &usedPaths, const QSet<QString> &usedKeys)
{
    QList<MediaFile> all = files;
    collectFiles(subfolders, all);
    QSet<QString> used;
    for (const MediaFile &file : std::as_const(all))
        if (isUsedPath(file.url, usedPaths, usedKeys))
            used.insert(file.url);
    return used;
}

QCoro::Task<> FolderUsageMirror::updateFileUsageStatus(QUuid folderId)
{
    if (!m_registry)
        co_return;
    const QSet<QString> usedPaths = m_services.usageState().usedFilePaths();
    const QSet<QString> usedKeys = m_services.usageState().normalizedPathCache();
    if (usedPaths.isEmpty() && usedKeys.isEmpty())
        co_return;
    const MediaFolder *folder = firstFolderWithId(m_registry->folderList(), folderId);
    if (!folder)
        co_return;
    const QList<MediaFile> files = folder->files;
    const QList<MediaSubfolder> subfolders = folder->subfolders;
    QFuture<std::pair<QSet<QString>, QSet<QString>>> computing =
        QtConcurrent::run([files, subfolders, usedPaths, usedKeys] {
            QSet<QString> judged;
            for (const MediaFile &file : files)
                judged.insert(file.url);
            collectPaths(subfolders, judged);
            return std::pair{usedPathsOf(files, subfolders, usedPaths, usedKeys), judged};
        });
    const std::pair<QSet<QString>, QSet<QString>> outcome = co_await computing;
    QSet<QString> used = outcome.first;
    const QSet<QString> judged = outcome.second;

    // The pages draw first: up to a second for each gate that is open.
    QCoro::Task<> page3 = yieldToManagementFirstPaint(m_services.clock, 1000);
    co_await page3;
    QCoro::Task<> page1 = yieldToLibrariesFirstPaint(m_services.clock, 1000);
    co_await page1;
    if (!m_registry)
        co_return;

    // Onto the tree as it is now, by path.
    m_registry->updateFolder(folderId, [&](MediaFolder &f) {
        QList<MediaFile> now = f.files;
        collectFiles(f.subfolders, now);
        for (const MediaFile &file : std::as_const(now))
            if (!judged.contains(file.url) && isUsedPath(file.url, usedPaths, usedKeys))
                used.insert(file.url);
        f.files = applyUsedFlags(f.files, used);
        f.subfolders = applyUsedFlags(f.subfolders, used);
    });
}

} // namespace rc
