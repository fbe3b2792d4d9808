#pragma once

#include "analysis/AnalysisServices.h"
#include "analysis/FolderFileEdits.h"
#include "analysis/FolderHealedSizes.h"
#include "analysis/FolderIncrementalRefresh.h"
#include "analysis/FolderReanalysis.h"
#include "analysis/FolderTreeRescan.h"
#include "analysis/FolderUsageMirror.h"
#include "model/MediaFolder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileMetadataCache;
class MediaFoldersManager;
class Phase3Launcher;

// The registry's operations that keep a folder's analysis current after its
// Phase 3, each a part of its own: mirroring the usage into its tree, the
// incremental refresh, files added and removed one by one, sizes healed by
// the metadata service, and the reanalysis from scratch. Main thread.
class FolderAnalysisOperations : public QObject
{
public:
    // `rescan`: not owned; none: the defaults of FolderTreeRescan.
    FolderAnalysisOperations(AnalysisServices services, MediaFoldersManager &registry, Phase3Launcher &launcher,
                             GlobalFileMetadataCache &metadataCache, FolderTreeRescan *rescan = nullptr,
                             QObject *parent = nullptr);

    FolderUsageMirror &usage() { return m_usage; }
    FolderFileEdits &fileEdits() { return m_fileEdits; }
    const FolderFileEdits &fileEdits() const { return m_fileEdits; }
    FolderHealedSizes &healedSizes() { return m_healedSizes; }
    FolderReanalysis &reanalysis() { return m_reanalysis; }
    FolderIncrementalRefresh &refresh() { return m_refresh; }

private:
    FolderUsageMirror m_usage;
    FolderFileEdits m_fileEdits;
    FolderHealedSizes m_healedSizes;
    FolderReanalysis m_reanalysis;
    FolderIncrementalRefresh m_refresh;
};

} // namespace rc
