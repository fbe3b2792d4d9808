#pragma once

#include "analysis/FolderTreeRescan.h"
#include "analysis/AnalysisServices.h"
#include "model/MediaFolder.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace rc {

class FolderReanalysis;
class FolderUsageMirror;
class MediaFoldersManager;
class Phase3Launcher;

// A registered folder brought up to date from its saved structure: only the
// subfolders whose files changed since the last scan are read and analysed
// again; a folder with nothing saved and nothing in memory is analysed from
// scratch. Main thread, on the registry's folders; it looks its folder up
// again by id after every suspension.
class FolderIncrementalRefresh : public QObject
{
    Q_OBJECT
public:
    // Each outlives this.
    FolderIncrementalRefresh(AnalysisServices services, MediaFoldersManager &registry, Phase3Launcher &launcher,
                             FolderTreeRescan &rescan, FolderUsageMirror &usage, FolderReanalysis &reanalysis);

    QCoro::Task<> incrementalRefresh(QUuid folderId);

signals:
    // The refresh's state went back to "up to date" (tests wait for it).
    void refreshPublished(const QUuid &folderId);

private:
    QCoro::Task<> debouncedRefreshPublish(QUuid folderId);

    AnalysisServices m_services;
    QPointer<MediaFoldersManager> m_registry;
    Phase3Launcher &m_launcher;
    FolderTreeRescan &m_rescan;
    FolderUsageMirror &m_usage;
    FolderReanalysis &m_reanalysis;
};

} // namespace rc
