#include "repositories/DefaultMediaFolderRepository.h"

#include "model/MediaFolderEventBus.h"
#include "repositories/MainThreadCheck.h"

namespace rc {

DefaultMediaFolderRepository::DefaultMediaFolderRepository(MediaFoldersService &manager, MediaFolderEventBus &eventBus,
                                                           QObject *parent)
    : QObject(parent), m_manager(manager), m_eventBus(eventBus)
{
    connect(&m_manager, &MediaFoldersService::foldersChanged, this, &DefaultMediaFolderRepository::foldersChanged);
    connect(&m_manager, &MediaFoldersService::stateRevisionChanged, this,
            &DefaultMediaFolderRepository::stateRevisionChanged);
    connect(&m_manager, &MediaFoldersService::expandedFolderIDsChanged, this,
            &DefaultMediaFolderRepository::expandedFolderIDsChanged);
    connect(&m_manager, &MediaFoldersService::expandedSubfolderPathsChanged, this,
            &DefaultMediaFolderRepository::expandedSubfolderPathsChanged);
    connect(&m_manager, &MediaFoldersService::subfolderAnalysisSummaryChanged, this,
            &DefaultMediaFolderRepository::subfolderAnalysisSummaryChanged);
}

DefaultMediaFolderRepository::~DefaultMediaFolderRepository()
{
    assertOnMainThread("DefaultMediaFolderRepository");
}

void DefaultMediaFolderRepository::removeFolder(const QUuid &folderId)
{
    m_manager.removeFolder(folderId);
    emit m_eventBus.folderRemoved(folderId);
}

} // namespace rc
