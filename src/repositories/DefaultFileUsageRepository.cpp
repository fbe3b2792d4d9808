#include "repositories/DefaultFileUsageRepository.h"

#include "repositories/MainThreadCheck.h"

namespace rc {

DefaultFileUsageRepository::DefaultFileUsageRepository(FileUsageService &manager, MediaFolderEventBus &eventBus,
                                                       QObject *parent)
    : QObject(parent), m_manager(manager), m_eventBus(eventBus)
{
    connect(&m_manager, &FileUsageService::cacheVersionChanged, this,
            &DefaultFileUsageRepository::cacheVersionChanged);
}

DefaultFileUsageRepository::~DefaultFileUsageRepository()
{
    assertOnMainThread("DefaultFileUsageRepository");
}

} // namespace rc
