#include "analysis/FolderAnalysisOperations.h"

namespace rc {
namespace {

FolderTreeRescan &rescanOr(FolderTreeRescan *rescan)
{
    static FolderTreeRescan defaults;
    return rescan ? *rescan : defaults;
}

} // namespace

FolderAnalysisOperations::FolderAnalysisOperations(AnalysisServices services, MediaFoldersManager &registry,
                                                   Phase3Launcher &launcher, GlobalFileMetadataCache &metadataCache,
                                                   FolderTreeRescan *rescan, QObject *parent)
    : QObject(parent)
    , m_usage(services, registry)
    , m_fileEdits(registry, rescanOr(rescan))
    , m_healedSizes(services, registry, metadataCache)
    , m_reanalysis(services, registry, launcher, metadataCache, rescanOr(rescan))
    , m_refresh(services, registry, launcher, rescanOr(rescan), m_usage, m_reanalysis)
{
}

} // namespace rc
