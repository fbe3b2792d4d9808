// The monitored folders' library states, the selected library's pipeline
// steps, record announcements and the pruning of removed folders.
#include "pages/libraries/Page1ViewModel.h"

#include "core/AnalysisTaskManager.h"
#include "core/AsyncSemaphore.h"
#include "crossindex/CrossAnalysisService.h"
#include "monitored/MonitoredFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>

#include <vector>

#include <memory>

namespace rc {
void Page1ViewModel::writeFolderEntry(const QUuid &folderId, const QString &libraryURL, LibraryAnalysisState state,
                                      const std::optional<StoredLibraryData> &record)
{
    // A folder removed while its libraries loaded is not brought back.
    if (!m_folderAnalysisStates.contains(folderId))
        return;
    m_folderAnalysisStates[folderId].insert(libraryURL, state);
    emit folderAnalysisStatesChanged();
    if (record && m_folderStorageData.contains(folderId)) {
        m_folderStorageData[folderId].insert(libraryURL, *record);
        emit folderStorageDataChanged();
    }
}

QCoro::Task<> Page1ViewModel::loadFolderLibraryStates(QUuid folderId, QList<QString> libraryURLs)
{
    if (libraryURLs.isEmpty())
        co_return;
    if (!m_folderAnalysisStates.contains(folderId)) {
        m_folderAnalysisStates.insert(folderId, {});
        emit folderAnalysisStatesChanged();
    }
    if (!m_folderStorageData.contains(folderId)) {
        m_folderStorageData.insert(folderId, {});
        emit folderStorageDataChanged();
    }
    QList<QString> pending;
    for (const QString &url : std::as_const(libraryURLs)) {
        const std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(url);
        if (record && record->version >= StoredLibraryData::kCurrentVersion)
            writeFolderEntry(folderId, url, LibraryAnalysisState::stored, record);
        else
            pending.append(url);
    }
    if (pending.isEmpty()) {
        refreshReadyLibraryFiles();
        co_return;
    }
    for (const QString &url : std::as_const(pending))
        m_prewarmingProgressByLibrary.insert(url, 0.0);
    emit prewarmingProgressByLibraryChanged();

    QPointer<Page1ViewModel> self(this);
    // At most three bundles are analysed at once; each load applies its own
    // result as it ends, so the rows change library by library.
    auto loadSlots = std::make_shared<AsyncSemaphore>(kConcurrentFolderLoads);
    // (Arguments by name, never as temporaries: GCC 12 destroys a temporary
    // handed to a coroutine's by-value parameter twice.)
    auto load = [](QPointer<Page1ViewModel> model, QUuid folder, QString url,
                   std::shared_ptr<AsyncSemaphore> gate) -> QCoro::Task<> {
        std::optional<LibraryAnalysisOutcome> outcome;
        if (model && model->m_services.pipeline) {
            Page1LibraryPipeline *pipeline = model->m_services.pipeline;
            std::function<void(double)> progress = [model, url](double fraction) {
                if (model)
                    model->reportPrewarmProgress(url, fraction);
            };
            const CancellationToken never = CancellationToken::none();
            outcome = co_await pipeline->analyzeAndEnrichLibrary(url, true, progress, never);
        }
        if (model) {
            if (model->m_prewarmingProgressByLibrary.remove(url))
                emit model->prewarmingProgressByLibraryChanged();
            std::optional<StoredLibraryData> record;
            if (outcome)
                record = outcome->record;
            model->writeFolderEntry(folder, url,
                                    outcome ? LibraryAnalysisState::completed : LibraryAnalysisState::notStarted,
                                    record);
        }
        gate->signal();
    };
    std::vector<QCoro::Task<>> loads;
    for (const QString &url : std::as_const(pending)) {
        const bool granted = co_await loadSlots->wait();
        (void)granted;
        if (!self)
            co_return;
        loads.push_back(load(self, folderId, url, loadSlots));
    }
    for (QCoro::Task<> &running : loads)
        co_await std::move(running);
    if (!self)
        co_return;
    self->refreshReadyLibraryFiles();
    CrossAnalysisService *cross = &self->m_services.crossAnalysis;
    QMetaObject::invokeMethod(
        self, [cross] { cross->recomputeSnapshotIDAsync(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        self, [self] {
            if (self)
                self->m_enrichment.startEnrichmentDrain();
        },
        Qt::QueuedConnection);
}

void Page1ViewModel::reportPrewarmProgress(const QString &libraryURL, double fraction)
{
    QPointer<Page1ViewModel> self(this);
    QMetaObject::invokeMethod(
        this, [self, libraryURL, fraction] {
            if (self)
                self->setPrewarmProgress(libraryURL, fraction);
        },
        Qt::QueuedConnection);
}

void Page1ViewModel::setPrewarmProgress(const QString &libraryURL, double fraction)
{
    const auto entry = m_prewarmingProgressByLibrary.find(libraryURL);
    if (entry == m_prewarmingProgressByLibrary.end())
        return;
    *entry = fraction;
    emit prewarmingProgressByLibraryChanged();
}

// ---- the selected library's pipeline steps ------------------------------------------------

QCoro::Task<> Page1ViewModel::runLibraryAnalysisStep(QString libraryURL, bool forceFull)
{
    QPointer<Page1ViewModel> self(this);
    const std::optional<CancellationToken> task = m_libraryPipelineTask;
    std::optional<LibraryAnalysisOutcome> outcome;
    if (m_services.pipeline) {
        std::function<void(double)> noProgress;
        const CancellationToken cancel =
            m_services.tasks ? m_services.tasks->pipelineToken(AnalysisOwner::page1) : CancellationToken::none();
        outcome = co_await m_services.pipeline->analyzeAndEnrichLibrary(libraryURL, forceFull, noProgress, cancel);
    }
    if (!self || (task && task->isCancelled()))
        co_return;
    if (!self->m_shownLibrary.lastHandledLibraryPath() || *self->m_shownLibrary.lastHandledLibraryPath() != libraryURL)
        co_return;
    if (!outcome) {
        self->m_shownLibrary.setIsLoadingOriginals(false);
        self->m_shownLibrary.setIsLoadingSymlinks(false);
        co_return;
    }
    self->m_shownLibrary.setSelectedLibrary(outcome->result.info);
    self->m_shownLibrary.applyOriginalFiles(outcome->result.originalFiles);
    self->m_shownLibrary.applySymlinkedFiles(outcome->result.symbolicLinkFiles);
    self->m_linkMarks.setValidSymlinkCount(outcome->result.validSymlinkCount);
    self->m_shownLibrary.setIsLoadingOriginals(false);
    self->m_shownLibrary.setIsLoadingSymlinks(false);
    self->m_linkMarks.applyStoredLinkMarks(outcome->record);
}

QCoro::Task<> Page1ViewModel::runFolderUsageStep(QString libraryURL, QList<QString> folderURLs)
{
    const std::optional<CancellationToken> task = m_libraryPipelineTask;
    if (task && task->isCancelled())
        co_return;
    if (!m_shownLibrary.lastHandledLibraryPath() || *m_shownLibrary.lastHandledLibraryPath() != libraryURL)
        co_return;
    if (!m_services.storedFolderAnalysis || !m_services.updateUsedPaths)
        co_return;
    for (const QString &folder : std::as_const(folderURLs)) {
        if (std::optional<FolderAnalysisResult> analysis = m_services.storedFolderAnalysis(folder))
            m_services.updateUsedPaths(*analysis);
    }
}

// ---- record announcements ------------------------------------------------------------------

void Page1ViewModel::handleStorageUpdate(const StorageUpdateEvent &event)
{
    bool copied = false;
    for (auto folder = m_folderFileLists.cbegin(); folder != m_folderFileLists.cend(); ++folder) {
        const auto records = m_folderStorageData.find(folder.key());
        if (records == m_folderStorageData.end())
            continue;
        records->insert(event.key, event.data);
        copied = true;
    }
    if (copied)
        emit folderStorageDataChanged();

    const bool shown = (m_shownLibrary.selectedFileURL() && *m_shownLibrary.selectedFileURL() == event.key)
                       || (m_shownLibrary.selectedLibrary() && m_shownLibrary.selectedLibrary()->url == event.key);
    if (!shown)
        return;
    const StoredLibraryData &record = event.data;
    m_shownLibrary.setSelectedLibrary(record.info);
    m_shownLibrary.applyOriginalFiles(record.originalFiles.value_or(QList<FCPMediaFile>()));
    m_shownLibrary.applySymlinkedFiles(record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()));
    m_linkMarks.setValidSymlinkCount(record.validSymlinkCount);
    if (m_fileSelection.selectedMediaFile()) {
        const QUuid id = m_fileSelection.selectedMediaFile()->id;
        const auto hasId = [&](const FCPMediaFile &file) { return file.id == id; };
        if (std::none_of(m_shownLibrary.originalFiles().cbegin(), m_shownLibrary.originalFiles().cend(), hasId)
            && std::none_of(m_shownLibrary.symlinkedFiles().cbegin(), m_shownLibrary.symlinkedFiles().cend(), hasId))
            m_fileSelection.setSelectedMediaFile(std::nullopt);
    }
    // The selection is a few rows: each link is looked up in it rather than
    // every link's id gathered into a set.
    if (!m_fileSelection.selectedSymlinkFileIds().isEmpty()) {
        QSet<QUuid> kept;
        for (const FCPMediaFile &file : std::as_const(m_shownLibrary.symlinkedFiles())) {
            if (m_fileSelection.selectedSymlinkFileIds().contains(file.id))
                kept.insert(file.id);
        }
        if (kept != m_fileSelection.selectedSymlinkFileIds())
            m_fileSelection.setSelectedSymlinkFileIds(std::move(kept));
    }
    m_manageMedia.clearAutoRelinkCachedLibraryPath();
}

void Page1ViewModel::pruneRemovedFolderStates()
{
    QSet<QUuid> current;
    for (const MonitoredFolder &folder : m_services.monitoredFolders.folders())
        current.insert(folder.id);
    const QList<QUuid> known = m_folderFileLists.keys();
    bool removed = false;
    for (const QUuid &id : known) {
        if (current.contains(id))
            continue;
        m_folderFileLists.remove(id);
        m_folderAnalysisStates.remove(id);
        m_folderStorageData.remove(id);
        removed = true;
    }
    if (removed) {
        emit folderFileListsChanged();
        emit folderAnalysisStatesChanged();
        emit folderStorageDataChanged();
    }
    refreshReadyLibraryFiles();
}

} // namespace rc
