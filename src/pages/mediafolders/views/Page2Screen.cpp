#include "pages/mediafolders/views/Page2Screen.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/VolumeEventService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/mediafolders/views/FileSizeLoading.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "usage/GlobalFileUsageManager.h"

namespace rc {

QWidget *makePage2Screen(Page2ViewModel &model)
{
    MediaFoldersManager &registry = MediaFoldersManager::shared();
    Page2ScreenServices services{AppPreferences::shared(),
                                 AnalysisTaskManager::shared(),
                                 registry,
                                 FolderAnalysisStorageManager::shared(),
                                 GlobalFileUsageManager::shared(),
                                 Clock::system(),
                                 FileSizeLoadCoordinator::shared()};
    services.metadataCache = &GlobalFileMetadataCache::shared();
    services.volumes = &VolumeEventService::shared();
    services.isRegistryLoaded = [&registry] { return registry.didBootstrapLoad() && registry.didLoadFoldersStorage(); };
    services.addPauseReason = [&registry](QUuid id, QString reason) { registry.addPauseReason(id, reason); };
    services.withdrawPause = [&registry](QUuid id) { registry.clearPause(id); };
    services.preview = Page2PreviewFactory::standard([&registry](bool on) {
        if (on)
            registry.beginHighPriorityUIInteraction();
        else
            registry.setHighPriorityUIInteraction();
    });
    return new Page2ContentView(model, std::move(services));
}

} // namespace rc
