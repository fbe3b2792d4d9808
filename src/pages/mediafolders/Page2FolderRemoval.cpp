#include "pages/mediafolders/Page2FolderRemoval.h"

#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "repositories/DefaultMediaFolderRepository.h"

namespace rc {

Page2FolderRemoval::Page2FolderRemoval(Services services, Page2RegisteredFolders &registered,
                                       Page2Selection &selection, Page2ExistenceChecks &existence,
                                       Page2StateSync &stateSync, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registered(registered)
    , m_selection(selection)
    , m_existence(existence)
    , m_stateSync(stateSync)
{
}

void Page2FolderRemoval::removeFolder(const QUuid &folderId)
{
    m_services.logEvent(AnalyticsEvent::p2FolderRemoved, {});
    m_selection.clearCollapsedHiddenFileSelection();
    m_locallyHandledRemovalIDs.insert(folderId);
    // The repository removes it from the registry, then announces it.
    m_services.folderRepository.removeFolder(folderId);
    m_stateSync.syncStateFromRegistry();
    revalidateSelection();
}

void Page2FolderRemoval::revalidateSelection()
{
    if (m_selection.selectedFileURL() && m_registered.isInsideOfflineFolder(*m_selection.selectedFileURL())) {
        m_selection.clearCollapsedHiddenFileSelection();
        m_selection.setSelectedFileURL(std::nullopt);
        m_selection.setSelectedMediaFile(std::nullopt);
        m_selection.setCachedFCPMediaFile(std::nullopt);
        m_selection.setAnalysisResult(emptyFolderAnalysisResult());
        m_selection.rebuildLibraryMatchMaps();
        m_selection.setLastAnalyzedAt(std::nullopt);
    }
    if (m_selection.selectedFolderURL() && m_registered.isInsideOfflineFolder(*m_selection.selectedFolderURL())) {
        m_selection.clearCollapsedHiddenFileSelection();
        m_selection.setSelectedFolderURL(std::nullopt);
        m_selection.setAnalysisResult(emptyFolderAnalysisResult());
        m_selection.rebuildLibraryMatchMaps();
        m_selection.setLastAnalyzedAt(std::nullopt);
    }
    if (!m_selection.selectedFileURL() && !m_selection.selectedFolderURL())
        return;
    if (checkSelectionExistsHook)
        checkSelectionExistsHook(m_selection.selectedFileURL(), m_selection.selectedFolderURL());
    else
        m_existence.checkSelectionExists(m_selection.selectedFileURL(), m_selection.selectedFolderURL());
}

} // namespace rc
