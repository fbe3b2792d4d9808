// The monitored folders' library states: the loads of a folder's
// libraries, the prewarming progress, the ready list and the pruning of
// removed folders.
#include "pages/libraries/Page1FolderStates.h"

#include "core/AsyncSemaphore.h"
#include "core/CancellationToken.h"
#include "core/PublishedField.h"
#include "crossindex/CrossAnalysisService.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace rc {

Page1FolderStates::Page1FolderStates(Services services, const Page1ShownLibrary &shownLibrary,
                                     Page1Enrichment &enrichment, QObject *parent)
    : QObject(parent), m_services(services), m_shownLibrary(shownLibrary), m_enrichment(enrichment)
{
    // Queued: the handler sees the folder list after the change.
    connect(&m_services.monitoredFolders, &MonitoredFoldersManager::foldersChanged, this,
            [this] { pruneRemovedFolderStates(); }, Qt::QueuedConnection);
}

void Page1FolderStates::setFolderFileLists(QHash<QUuid, QList<QString>> value)
{
    publish(this, m_folderFileLists, std::move(value), &Page1FolderStates::folderFileListsChanged);
}
void Page1FolderStates::setFolderAnalysisStates(QHash<QUuid, QHash<QString, LibraryAnalysisState>> value)
{
    publish(this, m_folderAnalysisStates, std::move(value), &Page1FolderStates::folderAnalysisStatesChanged);
}
void Page1FolderStates::setFolderStorageData(QHash<QUuid, QHash<QString, StoredLibraryData>> value)
{
    publish(this, m_folderStorageData, std::move(value), &Page1FolderStates::folderStorageDataChanged);
}
void Page1FolderStates::setPrewarmingFolderIds(QSet<QUuid> value)
{
    publish(this, m_prewarmingFolderIds, std::move(value), &Page1FolderStates::prewarmingFolderIdsChanged);
}
void Page1FolderStates::setPrewarmingProgressByLibrary(QHash<QString, double> value)
{
    publish(this, m_prewarmingProgressByLibrary, std::move(value),
            &Page1FolderStates::prewarmingProgressByLibraryChanged);
}
void Page1FolderStates::setIsBulkAddingMonitoringFolders(bool value)
{
    publish(this, m_isBulkAddingMonitoringFolders, value, &Page1FolderStates::isBulkAddingMonitoringFoldersChanged);
}

QCoro::Task<> Page1FolderStates::loadFolderLibraryStates(QUuid folderId, QList<QString> libraryURLs)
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

    QPointer<Page1FolderStates> self(this);
    // At most three bundles are analysed at once; each load applies its own
    // result as it ends, so the rows change library by library.
    auto loadSlots = std::make_shared<AsyncSemaphore>(kConcurrentFolderLoads);
    // (Arguments by name, never as temporaries: GCC 12 destroys a temporary
    // handed to a coroutine's by-value parameter twice.)
    auto load = [](QPointer<Page1FolderStates> model, QUuid folder, QString url,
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

void Page1FolderStates::reportPrewarmProgress(const QString &libraryURL, double fraction)
{
    QPointer<Page1FolderStates> self(this);
    QMetaObject::invokeMethod(
        this, [self, libraryURL, fraction] {
            if (self)
                self->setPrewarmProgress(libraryURL, fraction);
        },
        Qt::QueuedConnection);
}

void Page1FolderStates::setPrewarmProgress(const QString &libraryURL, double fraction)
{
    const auto entry = m_prewarmingProgressByLibrary.find(libraryURL);
    if (entry == m_prewarmingProgressByLibrary.end())
        return;
    *entry = fraction;
    emit prewarmingProgressByLibraryChanged();
}

void Page1FolderStates::writeFolderEntry(const QUuid &folderId, const QString &libraryURL,
                                         LibraryAnalysisState state, const std::optional<StoredLibraryData> &record)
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

void Page1FolderStates::pruneRemovedFolderStates()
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
bool Page1FolderStates::isSelectedLibraryBusy() const
{
    if (!m_shownLibrary.selectedLibrary())
        return false;
    const QString &url = m_shownLibrary.selectedLibrary()->url;
    if (m_prewarmingProgressByLibrary.contains(url))
        return true;
    for (const auto &states : m_folderAnalysisStates) {
        const auto state = states.constFind(url);
        if (state != states.cend()
            && (state.value() == LibraryAnalysisState::loading || state.value() == LibraryAnalysisState::analyzing))
            return true;
    }
    return false;
}

void Page1FolderStates::refreshReadyLibraryFiles()
{
    QList<QString> ready;
    const QList<MonitoredFolder> folders = m_services.monitoredFolders.sortedFolders();
    for (const MonitoredFolder &folder : folders) {
        const QHash<QString, LibraryAnalysisState> states = m_folderAnalysisStates.value(folder.id);
        for (const QString &url : m_folderFileLists.value(folder.id)) {
            const auto state = states.constFind(url);
            if (state != states.cend()
                && (state.value() == LibraryAnalysisState::completed || state.value() == LibraryAnalysisState::stored))
                ready.append(url);
        }
    }
    publish(this, m_cachedAllReadyLibraryFiles, std::move(ready),
            &Page1FolderStates::cachedAllReadyLibraryFilesChanged);
}

// ---- what the other parts of the page write -------------------------------------------------

void Page1FolderStates::setLibraryState(const QUuid &folderId, const QString &libraryURL, LibraryAnalysisState state)
{
    if (const auto states = m_folderAnalysisStates.find(folderId); states != m_folderAnalysisStates.end()) {
        states->insert(libraryURL, state);
        emit folderAnalysisStatesChanged();
    }
}

void Page1FolderStates::setLibraryRecord(const QUuid &folderId, const QString &libraryURL,
                                         const StoredLibraryData &record)
{
    if (const auto stored = m_folderStorageData.find(folderId); stored != m_folderStorageData.end()) {
        stored->insert(libraryURL, record);
        emit folderStorageDataChanged();
    }
}

bool Page1FolderStates::copyRecordToFolders(const QString &libraryPath, const StoredLibraryData &record,
                                            bool onlyWhereHeld)
{
    bool copied = false;
    for (auto folder = m_folderFileLists.cbegin(); folder != m_folderFileLists.cend(); ++folder) {
        const auto records = m_folderStorageData.find(folder.key());
        if (records == m_folderStorageData.end() || (onlyWhereHeld && !records->contains(libraryPath)))
            continue;
        records->insert(libraryPath, record);
        copied = true;
    }
    if (copied)
        emit folderStorageDataChanged();
    return copied;
}

void Page1FolderStates::forgetFolders(const QSet<QUuid> &folderIds)
{
    bool lists = false;
    bool states = false;
    bool records = false;
    for (const QUuid &id : folderIds) {
        lists |= m_folderFileLists.remove(id);
        states |= m_folderAnalysisStates.remove(id);
        records |= m_folderStorageData.remove(id);
    }
    if (lists)
        emit folderFileListsChanged();
    if (states)
        emit folderAnalysisStatesChanged();
    if (records)
        emit folderStorageDataChanged();
}

void Page1FolderStates::setFolderTables(const QUuid &folderId, const QList<QString> &urls,
                                        const QHash<QString, LibraryAnalysisState> &states,
                                        const QHash<QString, StoredLibraryData> &records)
{
    m_folderFileLists.insert(folderId, urls);
    emit folderFileListsChanged();
    m_folderAnalysisStates.insert(folderId, states);
    emit folderAnalysisStatesChanged();
    m_folderStorageData.insert(folderId, records);
    emit folderStorageDataChanged();
}

void Page1FolderStates::startPrewarmingFolder(const QUuid &folderId)
{
    m_prewarmingFolderIds.insert(folderId);
    emit prewarmingFolderIdsChanged();
    m_prewarmingProgressByFolder.insert(folderId, 0.0);
    emit prewarmingProgressByFolderChanged();
}

void Page1FolderStates::setPrewarmingFolderProgress(const QUuid &folderId, double fraction)
{
    m_prewarmingProgressByFolder.insert(folderId, fraction);
    emit prewarmingProgressByFolderChanged();
}

void Page1FolderStates::startPrewarmingLibraries(const QList<QString> &libraryURLs)
{
    for (const QString &url : libraryURLs)
        m_prewarmingProgressByLibrary.insert(url, 0.0);
    emit prewarmingProgressByLibraryChanged();
}

void Page1FolderStates::stopPrewarmingLibraries(const QList<QString> &libraryURLs)
{
    bool removed = false;
    for (const QString &url : libraryURLs)
        removed |= m_prewarmingProgressByLibrary.remove(url);
    if (removed)
        emit prewarmingProgressByLibraryChanged();
}

void Page1FolderStates::stopPrewarmingFolders(const QList<QUuid> &folderIds)
{
    bool idsChanged = false;
    bool progressChanged = false;
    for (const QUuid &id : folderIds) {
        idsChanged |= m_prewarmingFolderIds.remove(id);
        progressChanged |= m_prewarmingProgressByFolder.remove(id) > 0;
    }
    if (idsChanged)
        emit prewarmingFolderIdsChanged();
    if (progressChanged)
        emit prewarmingProgressByFolderChanged();
}

void Page1FolderStates::beginBulkAdd()
{
    ++m_bulkAddBatchCount;
    setIsBulkAddingMonitoringFolders(true);
}

void Page1FolderStates::endBulkAdd()
{
    if (--m_bulkAddBatchCount <= 0) {
        m_bulkAddBatchCount = 0;
        setIsBulkAddingMonitoringFolders(false);
    }
}

void Page1FolderStates::finishPrewarming(const QList<QUuid> &folderIds)
{
    stopPrewarmingFolders(folderIds);
    // The operation that calls this still counts itself; another one
    // running keeps the flag until it ends too.
    if (m_bulkAddBatchCount <= 1)
        setIsBulkAddingMonitoringFolders(false);
}

QList<QUuid> Page1FolderStates::idsOf(const QList<MonitoredFolder> &folders)
{
    QList<QUuid> ids;
    ids.reserve(folders.size());
    for (const MonitoredFolder &folder : folders)
        ids.append(folder.id);
    return ids;
}

} // namespace rc
