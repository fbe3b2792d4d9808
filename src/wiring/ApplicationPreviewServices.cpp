#include "wiring/ApplicationPreviewServices.h"

#include "core/Clock.h"
#include "core/VolumeEventService.h"
#include "metadata/MediaMetadataPreloader.h"
#include "metadata/ReverseGeocodingService.h"
#include "metadata/WaveformCacheStore.h"
#include "storage/GlobalFileMetadataCache.h"

namespace rc {

PreviewServices applicationPreviewServices()
{
    PreviewServices services;
    services.clock = &Clock::system();
    services.volumes = &VolumeEventService::shared();
    services.waveforms = &WaveformCacheStore::shared();
    services.metadataCache = &GlobalFileMetadataCache::shared();
    services.geocoder = &ReverseGeocodingService::shared();
    MediaMetadataPreloader *preloader = &MediaMetadataPreloader::shared();
    services.preloaderExtracting = [preloader](const QString &path) {
        return preloader->extractingURLs().contains(path);
    };
    return services.resolved();
}

} // namespace rc
