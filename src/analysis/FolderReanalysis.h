#pragma once

#include "analysis/FolderTreeRescan.h"
#include "analysis/AnalysisServices.h"
#include "model/MediaFolder.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileMetadataCache;
class MediaFoldersManager;
class Phase3Launcher;

// A registered folder analysed again from scratch. Main thread, on the
// registry's folders; it looks its folder up again by id after every
// suspension.
class FolderReanalysis : public QObject
{
public:
    // `rescan` outlives this.
    FolderReanalysis(AnalysisServices services, MediaFoldersManager &registry, Phase3Launcher &launcher,
                     GlobalFileMetadataCache &metadataCache, FolderTreeRescan &rescan);

    // Forgets everything stored of the folder and scans it again. The
    // folder's running scan and analysis are stopped first: either would
    // otherwise store the old tree's results after the purge.
    QCoro::Task<> reanalyzeFolder(QUuid folderId);
    void resetFolderForRescan(const QUuid &folderId);

private:
    AnalysisServices m_services;
    QPointer<MediaFoldersManager> m_registry;
    Phase3Launcher &m_launcher;
    GlobalFileMetadataCache &m_metadataCache;
    FolderTreeRescan &m_rescan;
};

} // namespace rc
