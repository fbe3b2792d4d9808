#include "wiring/RegistryAdapters.h"

#include "metadata/MediaMetadataPreloader.h"
#include "metadata/MetadataSelfHealService.h"

namespace rc {

void MetadataPreloadAdapter::cancelFolderJobs(const QString &folderPath)
{
    m_preloader.cancelFolder(folderPath);
}

void MetadataPreloadAdapter::cancelAll()
{
    m_preloader.cancelAll();
}

void MetadataPreloadAdapter::scheduleHealAfterMount(const QString &volumePath)
{
    m_selfHeal.scheduleHealAfterMount(volumePath);
}

} // namespace rc
