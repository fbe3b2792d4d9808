#include "pages/libraries/Page1ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/Log.h"
#include "core/ParallelMap.h"
#include "core/Localizable.h"
#include "model/MediaKind.h"
#include "model/Page2EventBus.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/MediaFileIds.h"
#include "pages/libraries/MediaFileSort.h"
#include "pages/libraries/Page3SnapshotBuilder.h"
#include "platform/VolumeInfo.h"
#include "platform/WhenFinished.h"
#include "relink/AutoRelinkViewModel.h"
#include "storage/Page1EventBus.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {

Page1ViewModel::Page1ViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_shownLibrary(m_services.preferences),
      m_linkMarks(m_shownLibrary),
      m_fileSelection(m_shownLibrary, m_services.libraryStore),
      m_manageMedia({m_services.clock, m_services.page2Events, m_services.libraryStore, m_services.relinkSnapshots,
                     m_services.makeManageMediaModels},
                    m_shownLibrary),
      m_enrichment({m_services.libraryStore, m_services.dirtyQueue, m_services.duplicates, m_services.page3Snapshots,
                    m_services.relinkSnapshots, m_services.sizeLoader, m_services.mediaFolders, m_services.pipeline},
                   m_utilityPool),
      m_libraryCaches({m_services.libraryStore, m_services.duplicates, m_services.metadataCache,
                       m_services.crossAnalysis, m_services.dirtyQueue, m_services.page3Snapshots,
                       m_services.relinkSnapshots},
                      m_manageMedia),
      m_folderStates({m_services.libraryStore, m_services.monitoredFolders, m_services.crossAnalysis,
                      m_services.pipeline},
                     m_shownLibrary, m_enrichment),
      m_storageUpdates(m_services.eventBus, m_services.clock,
                       {m_shownLibrary, m_linkMarks, m_fileSelection, m_folderStates, m_manageMedia}),
      m_libraryNavigator(m_services.clock, kLibrarySettle),
      m_originalMediaNavigator(m_services.clock, kMediaSettle),
      m_symlinkMediaNavigator(m_services.clock, kMediaSettle)
{
    m_utilityPool.setMaxThreadCount(2);
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    configureNavigators();
}

Page1ViewModel::~Page1ViewModel()
{
    cancelAllTasks();
    m_utilityPool.waitForDone();
}

void Page1ViewModel::configureNavigators()
{
    // The navigators are members: their callbacks die with the model.
    m_libraryNavigator.onImmediateSelect = [this](const QString &url) { m_shownLibrary.setSelectedFileURL(url); };
    m_libraryNavigator.onSettled = [this](const QString &url) { selectLibraryFile(url); };
    m_originalMediaNavigator.onImmediateSelect = [this](const QUuid &) { m_fileSelection.setSelectedSymlinkFileIds({}); };
    m_originalMediaNavigator.onSettled = [this](const QUuid &id) { m_fileSelection.selectMediaFile(id, false); };
    m_symlinkMediaNavigator.onImmediateSelect = [this](const QUuid &id) { m_fileSelection.setSelectedSymlinkFileIds({id}); };
    m_symlinkMediaNavigator.onSettled = [this](const QUuid &id) { m_fileSelection.selectMediaFile(id, true); };
    connect(&m_folderStates, &Page1FolderStates::cachedAllReadyLibraryFilesChanged, this,
            [this] { m_libraryNavigator.setItems(m_folderStates.cachedAllReadyLibraryFiles()); });
}

QList<SettlingNavigator *> Page1ViewModel::settlingNavigators() const
{
    auto *self = const_cast<Page1ViewModel *>(this);
    return {&self->m_libraryNavigator, &self->m_originalMediaNavigator, &self->m_symlinkMediaNavigator};
}

// ---- setters -------------------------------------------------------------------------------

void Page1ViewModel::setRequestFullScreenToggle(bool value)
{
    assign(m_requestFullScreenToggle, value, &Page1ViewModel::requestFullScreenToggleChanged);
}
void Page1ViewModel::setActiveKeyboardSection(FocusSection value)
{
    assign(m_activeKeyboardSection, value, &Page1ViewModel::activeKeyboardSectionChanged);
}
void Page1ViewModel::setIsQuickScanActive(bool value)
{
    assign(m_isQuickScanActive, value, &Page1ViewModel::isQuickScanActiveChanged);
}
void Page1ViewModel::setShowQuickScanCancelAlert(bool value)
{
    assign(m_showQuickScanCancelAlert, value, &Page1ViewModel::showQuickScanCancelAlertChanged);
}
void Page1ViewModel::setQuickScanMessage(std::optional<QString> value)
{
    assign(m_quickScanMessage, std::move(value), &Page1ViewModel::quickScanMessageChanged);
}

// ---- lists and filter ----------------------------------------------------------------------

// ---- selection -----------------------------------------------------------------------------

void Page1ViewModel::selectLibraryFile(const QString &url)
{
    if (m_folderStates.prewarmingProgressByLibrary().contains(url)) {
        logLine(QStringLiteral("⏱️ [P1-UI] selectLibraryFile 가드: 분석 진행 중 — 무시 ") + QFileInfo(url).fileName());
        return;
    }
    setActiveKeyboardSection(FocusSection::library);
    m_activeMediaNavigator = nullptr;
    m_shownLibrary.setSelectedFileURL(url);
    const QHash<QUuid, QHash<QString, StoredLibraryData>> &copies = m_folderStates.folderStorageData();
    const QHash<QUuid, QList<QString>> &lists = m_folderStates.folderFileLists();
    for (auto folder = lists.cbegin(); folder != lists.cend(); ++folder) {
        if (!folder.value().contains(url))
            continue;
        const auto records = copies.constFind(folder.key());
        if (records == copies.cend())
            continue;
        const auto record = records->constFind(url);
        if (record != records->cend()) {
            m_shownLibrary.setSelectedLibrary(record->info);
            break;
        }
    }
    m_fileSelection.checkLibraryPresence(url);
}

void Page1ViewModel::revealMediaFile(const QString &url)
{
    const auto byUrl = [&](const FCPMediaFile &file) { return file.url == url; };
    if (const auto original = std::find_if(m_shownLibrary.originalFiles().cbegin(), m_shownLibrary.originalFiles().cend(), byUrl);
        original != m_shownLibrary.originalFiles().cend()) {
        m_fileSelection.setSelectedSymlinkFileIds({});
        m_fileSelection.setSelectedMediaFile(*original);
        m_originalMediaNavigator.select(original->id);
        m_symlinkMediaNavigator.select(std::nullopt);
        setActiveKeyboardSection(FocusSection::media);
        m_activeMediaNavigator = &m_originalMediaNavigator;
        return;
    }
    if (const auto link = std::find_if(m_shownLibrary.symlinkedFiles().cbegin(), m_shownLibrary.symlinkedFiles().cend(), byUrl);
        link != m_shownLibrary.symlinkedFiles().cend()) {
        m_fileSelection.setSelectedSymlinkFileIds({link->id});
        m_fileSelection.setSelectedMediaFile(*link);
        m_symlinkMediaNavigator.select(link->id);
        m_originalMediaNavigator.select(std::nullopt);
        setActiveKeyboardSection(FocusSection::media);
        m_activeMediaNavigator = &m_symlinkMediaNavigator;
    }
}

void Page1ViewModel::syncMediaNavigatorItems()
{
    m_originalMediaNavigator.setItems(mediaFileIds(m_shownLibrary.filteredOriginalFiles()));
    m_symlinkMediaNavigator.setItems(mediaFileIds(m_shownLibrary.filteredSymlinkedFiles()));
}

// ---- keys ----------------------------------------------------------------------------------

bool Page1ViewModel::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    if (extendSelection)
        return false;
    if (m_activeKeyboardSection == FocusSection::library) {
        switch (direction) {
        case ArrowDirection::up:
        case ArrowDirection::down:
            if (m_libraryNavigator.items().isEmpty())
                return false;
            if (direction == ArrowDirection::up)
                m_libraryNavigator.selectPrevious();
            else
                m_libraryNavigator.selectNext();
            return true;
        case ArrowDirection::left:
            return true;
        case ArrowDirection::right:
            syncMediaNavigatorItems();
            if (!m_shownLibrary.filteredOriginalFiles().isEmpty()) {
                setActiveKeyboardSection(FocusSection::media);
                m_activeMediaNavigator = &m_originalMediaNavigator;
                m_symlinkMediaNavigator.select(std::nullopt);
                m_originalMediaNavigator.syncCurrentIndex(m_shownLibrary.filteredOriginalFiles().first().id);
            } else if (!m_shownLibrary.filteredSymlinkedFiles().isEmpty()) {
                setActiveKeyboardSection(FocusSection::media);
                m_activeMediaNavigator = &m_symlinkMediaNavigator;
                m_originalMediaNavigator.select(std::nullopt);
                m_symlinkMediaNavigator.syncCurrentIndex(m_shownLibrary.filteredSymlinkedFiles().first().id);
            }
            return true;
        }
        return false;
    }
    switch (direction) {
    case ArrowDirection::up:
        if (!m_activeMediaNavigator)
            return true;
        if (m_activeMediaNavigator == &m_symlinkMediaNavigator && m_symlinkMediaNavigator.currentIndex() == 0
            && !m_shownLibrary.filteredOriginalFiles().isEmpty()) {
            m_symlinkMediaNavigator.select(std::nullopt);
            m_activeMediaNavigator = &m_originalMediaNavigator;
            m_originalMediaNavigator.syncCurrentIndex(m_shownLibrary.filteredOriginalFiles().last().id);
        } else {
            m_activeMediaNavigator->selectPrevious();
        }
        return true;
    case ArrowDirection::down:
        if (!m_activeMediaNavigator)
            return true;
        if (m_activeMediaNavigator == &m_originalMediaNavigator
            && m_originalMediaNavigator.currentIndex() == m_originalMediaNavigator.items().size() - 1
            && !m_shownLibrary.filteredSymlinkedFiles().isEmpty()) {
            m_originalMediaNavigator.select(std::nullopt);
            m_activeMediaNavigator = &m_symlinkMediaNavigator;
            m_symlinkMediaNavigator.syncCurrentIndex(m_shownLibrary.filteredSymlinkedFiles().first().id);
        } else {
            m_activeMediaNavigator->selectNext();
        }
        return true;
    case ArrowDirection::left:
        m_fileSelection.setSelectedMediaFile(std::nullopt);
        m_fileSelection.setSelectedSymlinkFileIds({});
        m_originalMediaNavigator.select(std::nullopt);
        m_symlinkMediaNavigator.select(std::nullopt);
        m_activeMediaNavigator = nullptr;
        setActiveKeyboardSection(FocusSection::library);
        return true;
    case ArrowDirection::right:
        return true;
    }
    return false;
}

bool Page1ViewModel::handleSpaceKey()
{
    if (!m_fileSelection.selectedMediaFile())
        return false;
    assign(m_togglePlayback, !m_togglePlayback, &Page1ViewModel::togglePlaybackChanged);
    return true;
}

// ---- tasks ---------------------------------------------------------------------------------

void Page1ViewModel::replaceTask(std::optional<CancellationToken> &slot, const CancellationToken &token)
{
    if (slot)
        slot->cancel();
    slot = token;
}

void Page1ViewModel::cancelAllTasks()
{
    for (std::optional<CancellationToken> *slot :
         {&m_libraryPipelineTask, &m_rescanLinkResolutionTask, &m_mountStateRecheckTask, &m_refreshSizeTask,
          &m_refreshRelinkTask}) {
        if (*slot)
            (*slot)->cancel();
        slot->reset();
    }
    m_volumeSubscriptions.reset();
}

} // namespace rc
