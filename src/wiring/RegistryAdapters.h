#pragma once

#include "mediafolders/MetadataPreloadHooks.h"

namespace rc {

class MediaMetadataPreloader;
class MetadataSelfHealService;

// What the registry asks of the metadata preloader and the self-healing
// when folders go or a volume comes. Forwards only. Main thread.
class MetadataPreloadAdapter final : public MetadataPreloadHooks
{
public:
    MetadataPreloadAdapter(MediaMetadataPreloader &preloader, MetadataSelfHealService &selfHeal)
        : m_preloader(preloader), m_selfHeal(selfHeal)
    {
    }
    void cancelFolderJobs(const QString &folderPath) override;
    void cancelAll() override;
    void scheduleHealAfterMount(const QString &volumePath) override;

private:
    MediaMetadataPreloader &m_preloader;
    MetadataSelfHealService &m_selfHeal;
};

} // namespace rc
