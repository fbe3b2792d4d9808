#include "model/MediaFolderEventBus.h"

namespace rc {

MediaFolderEventBus &MediaFolderEventBus::shared()
{
    static MediaFolderEventBus bus;
    return bus;
}

} // namespace rc
