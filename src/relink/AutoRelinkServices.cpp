#include "relink/AutoRelinkViewModel.h"

#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "core/VolumeEventService.h"
#include "library/FCPLibraryWatcher.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "monitored/MonitoredFoldersManager.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/MediaIndexCache.h"
#include "relink/MetadataCacheRenameListener.h"
#include "relink/PathRenameListeners.h"
#include "crossindex/CrossAnalysisService.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/LibraryEventBus.h"

namespace rc {

AutoRelinkViewModel::Services AutoRelinkViewModel::processServices(RelinkFileOperations &fileOperations,
                                                                   KnownLocationsSource *knownLocations,
                                                                   const QList<PathRenameListener *> &renameListeners)
{
    // The library store and the duplicate tracker learn of a rename from the
    // rename itself (its library migration); these are the other owners.
    static MetadataCacheRenameListener metadataListener(GlobalFileMetadataCache::shared());
    static RegistryRenameListener registryListener(MediaFoldersManager::shared());
    static CrossIndexRenameListener indexListener(CrossAnalysisService::shared());
    QList<PathRenameListener *> listeners{&metadataListener, &registryListener, &indexListener};
    listeners.append(renameListeners);
    return Services{Clock::system(),
                    LibraryEventBus::shared(),
                    MediaFolderEventBus::shared(),
                    VolumeEventService::shared(),
                    AppPreferences::shared(),
                    MediaIndexCache::shared(),
                    AutoRelinkSnapshotStorageManager::shared(),
                    fileOperations,
                    knownLocations,
                    &GlobalFileMetadataCache::shared(),
                    &FCPLibraryWatcher::shared(),
                    &MonitoredFoldersManager::shared(),
                    listeners,
                    [] { return MediaFoldersManager::shared().folders(); },
                    [] { return MediaFoldersManager::shared().stateRevision(); },
                    {},
                    [](AnalyticsEvent event, QVariantMap parameters) {
                        AnalyticsManager::shared().logEvent(event, parameters);
                    },
                    {},
                    {}};
}

} // namespace rc
