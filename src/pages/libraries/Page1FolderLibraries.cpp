#include "pages/libraries/Page1FolderLibraries.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "library/FCPLibraryCaches.h"
#include "model/UiText.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibraryCaches.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1ViewModel.h"
#include "platform/WhenFinished.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/P2RestartProfiler.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

qint64 totalOf(const FCPRenderStats &stats)
{
    return stats.renderFilesBytes + stats.transcodedMediaBytes + stats.proxyMediaBytes + stats.analysisFilesBytes;
}

// Whole seconds since 1970, the distant past for an unreadable date.
qint64 wholeSeconds(const QDateTime &date)
{
    return date.isValid() ? date.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

Page1FolderLibraries::Page1FolderLibraries(MonitoredFolder folder, Page1FolderLibraries::Services services,
                             std::function<void()> onRemoveFolder, FileListChanged onFileListChanged, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_services(std::move(services)),
      m_onRemoveFolder(std::move(onRemoveFolder)), m_onFileListChanged(std::move(onFileListChanged))
{
    Page1ViewModel &model = m_services.model;
    m_connections.append(connect(&m_services.eventBus, &LibraryEventBus::storageUpdated, this,
                                 &Page1FolderLibraries::handleStorageUpdate));
    m_connections.append(connect(&model.folderStates(), &Page1FolderStates::prewarmingFolderIdsChanged, this, [this] {
        if (!m_services.model.folderStates().prewarmingFolderIds().contains(m_folder.id))
            resumeLoadingIfNeeded();
        emit rowsChanged();
    }));
    m_connections.append(
        connect(&model.folderStates(), &Page1FolderStates::isBulkAddingMonitoringFoldersChanged, this, [this] {
            if (!m_services.model.folderStates().isBulkAddingMonitoringFolders())
                resumeLoadingIfNeeded();
        }));
    // What the rows draw from the page model's tables (states, progress,
    // the selection, the missing libraries) is followed once by the host's
    // list, not by each of hundreds of sections.
}

Page1FolderLibraries::~Page1FolderLibraries()
{
    disappear();
}

void Page1FolderLibraries::setFolder(const MonitoredFolder &folder)
{
    const bool reload = folder.resolvedURL != m_folder.resolvedURL;
    m_folder = folder;
    if (reload)
        reloadLibraries();
    emit rowsChanged();
}

void Page1FolderLibraries::appear()
{
    reloadLibraries();
}

void Page1FolderLibraries::disappear()
{
    for (std::optional<CancellationToken> *token : {&m_analysisToken, &m_reportToken, &m_validationToken})
        if (*token)
            (*token)->cancel();
    ++m_searchRevision;
    m_appliedSearchRevision = m_searchRevision;
    // A section that left lives on until its deletion: the page's changes
    // meanwhile (a stopped search ending the prewarming of the folders it
    // took back) start no loads of libraries no longer listed.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

bool Page1FolderLibraries::showsInaccessibleNotice() const
{
    return !m_folder.isAccessible && !m_folder.isOffline;
}

QString Page1FolderLibraries::listingFailureText() const
{
    const std::optional<platform::FileOperationError> error = m_services.folders.listingError(m_folder.id);
    return error ? UiText::format(QStringLiteral("folder_listing_failed %@"), {error->reasonText()}) : QString();
}

QString Page1FolderLibraries::noticeText() const
{
    const QString failure = listingFailureText();
    return failure.isEmpty() ? localized(QStringLiteral("folder_not_accessible")) : failure;
}

LibraryAnalysisState Page1FolderLibraries::stateOf(const QString &url) const
{
    const auto &tables = m_services.model.folderStates().folderAnalysisStates();
    const auto table = tables.constFind(m_folder.id);
    if (table != tables.cend()) {
        const auto state = table->constFind(url);
        if (state != table->cend())
            return *state;
    }
    return m_analysisStates.value(url, LibraryAnalysisState::notStarted);
}

std::optional<StoredLibraryData> Page1FolderLibraries::recordOf(const QString &url) const
{
    const auto &tables = m_services.model.folderStates().folderStorageData();
    const auto table = tables.constFind(m_folder.id);
    if (table != tables.cend()) {
        const auto record = table->constFind(url);
        if (record != table->cend())
            return *record;
    }
    const auto record = m_cachedStorageMap.constFind(url);
    if (record != m_cachedStorageMap.cend())
        return *record;
    return std::nullopt;
}

LibraryRowInputs Page1FolderLibraries::rowInputs(const QString &url) const
{
    const Page1ViewModel &model = m_services.model;
    LibraryRowInputs row;
    row.url = url;
    row.isSelected = model.shownLibrary().selectedFileURL() == url;
    const auto prewarm = model.folderStates().prewarmingProgressByLibrary().constFind(url);
    row.isPrewarming = prewarm != model.folderStates().prewarmingProgressByLibrary().cend();
    if (row.isPrewarming) {
        row.state = LibraryAnalysisState::analyzing;
        row.progress = *prewarm;
    } else {
        row.state = stateOf(url);
        if (m_analysisStates.value(url) == LibraryAnalysisState::analyzing && m_services.tasks) {
            const auto &owners = m_services.tasks->ownerStates();
            const auto owner = owners.constFind(AnalysisOwner::page1);
            if (owner != owners.cend() && owner->isAnalyzing)
                row.progress = owner->progress;
        }
    }
    row.isMissing = m_folder.isOffline || model.fileSelection().missingLibraryPaths().contains(url);
    return row;
}

void Page1FolderLibraries::setFileList(QList<QString> list)
{
    m_fileList = std::move(list);
    m_filePathSet = QSet<QString>(m_fileList.cbegin(), m_fileList.cend());
}

bool Page1FolderLibraries::isDeferred() const
{
    return m_services.model.folderStates().prewarmingFolderIds().contains(m_folder.id)
           || m_services.model.folderStates().isBulkAddingMonitoringFolders();
}

void Page1FolderLibraries::reloadLibraries()
{
    Page1ViewModel &model = m_services.model;
    if (!m_folder.isAccessible || !m_folder.resolvedURL) {
        setFileList(m_services.folders.folderLibraries().value(m_folder.id));
        emit rowsChanged();
        return;
    }
    const auto lists = model.folderStates().folderFileLists().constFind(m_folder.id);
    const auto states = model.folderStates().folderAnalysisStates().constFind(m_folder.id);
    const auto records = model.folderStates().folderStorageData().constFind(m_folder.id);
    if (lists != model.folderStates().folderFileLists().cend() && !lists->isEmpty()
        && states != model.folderStates().folderAnalysisStates().cend()
        && records != model.folderStates().folderStorageData().cend()) {
        setFileList(*lists);
        m_analysisStates = *states;
        m_cachedStorageMap = *records;
        emit rowsChanged();
        const bool allReady = std::all_of(m_fileList.cbegin(), m_fileList.cend(), [this](const QString &url) {
            const auto state = m_analysisStates.constFind(url);
            return state != m_analysisStates.cend() && (*state == LibraryAnalysisState::completed
                                                        || *state == LibraryAnalysisState::stored);
        });
        if (!allReady)
            startLoadingStates();
        return;
    }

    if (m_analysisToken)
        m_analysisToken->cancel();
    m_analysisStates.clear();
    m_cachedStorageMap.clear();
    const QStringList known = m_services.folders.folderLibraries().value(m_folder.id);
    const quint64 revision = ++m_searchRevision;
    if (!known.isEmpty()) {
        m_appliedSearchRevision = revision;
        applyFoundLibraries(known);
        return;
    }
    // The search of a folder on a network volume can take seconds: it runs on
    // a worker, and only the latest search of a section still on screen is
    // applied.
    const QString folder = *m_folder.resolvedURL;
    auto discover = m_services.discoverLibraries;
    using Listing = FCPLibraryDiscoveryService::LibraryListing;
    platform::whenFinished(QtConcurrent::run(QThreadPool::globalInstance(), [discover, folder] {
                               return discover ? discover(folder) : Listing(QStringList());
                           }),
                           this, [this, revision](Listing found) {
                               if (revision != m_searchRevision)
                                   return;
                               m_appliedSearchRevision = revision;
                               if (!found) {
                                   // Unknown, not empty: the row says why.
                                   m_services.folders.setListingFailed(m_folder.id, found.error());
                                   emit rowsChanged();
                                   return;
                               }
                               m_services.folders.setLibraries(m_folder.id, *found);
                               applyFoundLibraries(*found);
                           });
}

void Page1FolderLibraries::applyFoundLibraries(QStringList libraries)
{
    setFileList(std::move(libraries));
    for (const QString &url : std::as_const(m_fileList))
        m_analysisStates.insert(url, LibraryAnalysisState::loading);
    emit rowsChanged();
    notifyFileListChanged(false);
    startLoadingStates();
}

void Page1FolderLibraries::startLoadingStates()
{
    const QList<QString> urls = m_fileList;
    if (m_analysisToken)
        m_analysisToken->cancel();
    const bool deferred = isDeferred();
    CancellationToken token;
    m_analysisToken = token;
    loadLibraryStates(urls, deferred, token); // detached; the token ends it
}

QCoro::Task<> Page1FolderLibraries::loadLibraryStates(QList<QString> urls, bool deferred, CancellationToken token)
{
    QPointer<Page1FolderLibraries> self(this);
    FCPLibraryStorageManager &store = m_services.store;
    FCPLibraryStorageManager::Records records;
    if (const auto *memory = store.memoryStorage())
        records = *memory;
    else if (!store.hasLoadedFromDisk())
        store.startHydrationIfNeeded();
    // A save not merged yet is the newest record of its library: before the
    // load, and also between the load's install and the merge that follows
    // it, when memory does not hold it yet.
    for (const QString &url : std::as_const(urls))
        if (auto pending = store.pendingUpdate(url))
            records.insert(url, *pending);
    if (token.isCancelled())
        co_return;
    QList<QString> loadList;
    bool anyToCheck = false;
    for (const QString &url : std::as_const(urls)) {
        if (token.isCancelled())
            co_return;
        if (deferred) {
            m_analysisStates.insert(url, LibraryAnalysisState::loading);
            continue;
        }
        const auto record = records.constFind(url);
        if (record != records.cend() && record->version >= kUsableVersion) {
            m_cachedStorageMap.insert(url, *record);
            m_analysisStates.insert(url, LibraryAnalysisState::stored);
            anyToCheck = true;
        } else {
            loadList.append(url);
        }
    }
    emit rowsChanged();
    notifyFileListChanged(false);
    if (anyToCheck)
        scheduleRenderCacheValidation();
    if (!loadList.isEmpty()) {
        co_await m_services.model.folderStates().loadFolderLibraryStates(m_folder.id, loadList);
        if (!self || token.isCancelled())
            co_return;
    }
    notifyFileListChanged(false);
    emit rowsChanged();
    emit statesLoaded();
}

void Page1FolderLibraries::resumeLoadingIfNeeded()
{
    if (isDeferred())
        return;
    const auto &tables = m_services.model.folderStates().folderAnalysisStates();
    const auto table = tables.constFind(m_folder.id);
    const bool useModel = table != tables.cend() && !table->isEmpty();
    for (const QString &url : std::as_const(m_fileList)) {
        std::optional<LibraryAnalysisState> state;
        if (useModel && table->contains(url))
            state = table->value(url);
        else if (m_analysisStates.contains(url))
            state = m_analysisStates.value(url);
        if (!state || *state == LibraryAnalysisState::notStarted || *state == LibraryAnalysisState::loading) {
            startLoadingStates();
            return;
        }
    }
}

void Page1FolderLibraries::scheduleRenderCacheValidation()
{
    if (!m_folder.isExpanded)
        return;
    QList<std::pair<QString, StoredLibraryData>> candidates;
    const QSet<QString> &validated = m_services.store.renderCacheValidatedThisLaunch();
    for (const QString &url : std::as_const(m_fileList)) {
        const auto record = m_cachedStorageMap.constFind(url);
        if (record != m_cachedStorageMap.cend() && !validated.contains(url))
            candidates.append({url, *record});
    }
    if (candidates.isEmpty())
        return;
    if (m_validationToken)
        m_validationToken->cancel();
    CancellationToken token;
    m_validationToken = token;
    validateRenderCaches(std::move(candidates), token); // detached
}

QCoro::Task<> Page1FolderLibraries::validateRenderCaches(QList<std::pair<QString, StoredLibraryData>> candidates,
                                                  CancellationToken token)
{
    QPointer<Page1FolderLibraries> self(this);
    QThreadPool *pool = m_services.utilityPool ? m_services.utilityPool : QThreadPool::globalInstance();
    const auto measure = m_services.renderStats;
    for (const auto &[url, record] : std::as_const(candidates)) {
        if (!self || token.isCancelled())
            break;
        const ProfileContext context{{QStringLiteral("lib"), QFileInfo(url).fileName()}};
        if (m_services.profiler)
            m_services.profiler->begin(QStringLiteral("renderCache.validate"), context);
        const QString path = url;
        // (The future is named: GCC 12 destroys a temporary of a co_await
        // expression twice, and the lambda holds the measuring function.)
        QFuture<FCPRenderStats> measuring = QtConcurrent::run(pool, [measure, path] {
            return measure ? measure(path) : FCPRenderStats{};
        });
        const FCPRenderStats stats = co_await measuring;
        if (!self)
            co_return;
        if (m_services.profiler)
            m_services.profiler->end(QStringLiteral("renderCache.validate"), context);
        m_services.store.renderCacheValidatedThisLaunch().insert(url);
        if (totalOf(stats) == totalOf(record.info.renderStats))
            continue;
        // The record held now, not the one taken before measuring: an
        // analysis or a relink may have saved a newer one meanwhile, and only
        // the render statistics are this check's to change. The library keeps
        // its identity.
        StoredLibraryData updated = m_services.store.libraryData(url).value_or(record);
        updated.version = StoredLibraryData::kCurrentVersion;
        updated.info.renderStats = stats;
        updated.storedAt = m_services.clock.now();
        m_services.store.saveLibraryData(url, updated);
        m_services.model.libraryCaches().requestCrossStoreLibrarySync(url);
        emit m_services.eventBus.storageUpdated(StorageUpdateEvent{url, updated, StorageUpdateSource::page1Auto});
    }
    if (self) {
        if (m_validationToken == token)
            m_validationToken.reset();
        emit validationFinished();
    }
}

void Page1FolderLibraries::handleStorageUpdate(const StorageUpdateEvent &event)
{
    if (!m_filePathSet.contains(event.key))
        return;
    m_cachedStorageMap.insert(event.key, event.data);
    const LibraryAnalysisState state = m_analysisStates.value(event.key, LibraryAnalysisState::notStarted);
    if (state != LibraryAnalysisState::completed && state != LibraryAnalysisState::stored)
        m_analysisStates.insert(event.key, LibraryAnalysisState::completed);
    emit rowsChanged();
    notifyFileListChanged(true);
}

void Page1FolderLibraries::notifyFileListChanged(bool delayed)
{
    if (!m_onFileListChanged)
        return;
    if (m_reportToken) {
        m_reportToken->cancel();
        m_reportToken.reset();
    }
    if (!delayed) {
        m_onFileListChanged(m_fileList, m_analysisStates, m_cachedStorageMap);
        return;
    }
    CancellationToken token;
    m_reportToken = token;
    deliverDelayedReport(token); // detached
}

QCoro::Task<> Page1FolderLibraries::deliverDelayedReport(CancellationToken token)
{
    QPointer<Page1FolderLibraries> self(this);
    co_await m_services.clock.sleep(kReportDelay, token);
    if (!self || token.isCancelled())
        co_return;
    m_reportToken.reset();
    m_onFileListChanged(m_fileList, m_analysisStates, m_cachedStorageMap);
}

void Page1FolderLibraries::handleLibraryTap(const QString &url)
{
    Page1ViewModel &model = m_services.model;
    if (model.folderStates().prewarmingProgressByLibrary().contains(url))
        return;
    const LibraryAnalysisState state = stateOf(url);
    if (state != LibraryAnalysisState::completed && state != LibraryAnalysisState::stored)
        return;
    model.shownLibrary().setSelectedFileURL(url);
    model.keyboard().libraryNavigator().select(url);
    model.keyboard().setActiveKeyboardSection(FocusSection::library);
    const std::optional<StoredLibraryData> record = recordOf(url);
    if (!record)
        return;
    model.shownLibrary().setSelectedLibrary(record->info);
    const auto read = m_services.modificationDate;
    const qint64 stored = wholeSeconds(record->libraryModificationDate);
    QPointer<Page1ViewModel> weakModel(&model);
    platform::whenFinished(QtConcurrent::run(QThreadPool::globalInstance(),
                                             [read, url] { return read ? read(url) : QDateTime(); }),
                           this, [this, weakModel, stored, url](QDateTime modified) {
                               // A selection that moved on meanwhile is not reanalysed.
                               const bool differs = wholeSeconds(modified) != stored;
                               const bool reanalyse =
                                   differs && weakModel && weakModel->shownLibrary().selectedFileURL() == url;
                               if (reanalyse)
                                   weakModel->librarySelection().reanalyzeSelectedLibrary();
                               emit modificationCheckFinished(reanalyse);
                           });
}

void Page1FolderLibraries::refreshLibrary(const QString &url)
{
    Page1ViewModel &model = m_services.model;
    const std::optional<StoredLibraryData> previous = m_services.store.libraryData(url);
    model.libraryCaches().discardLibrarySnapshots(url, true);
    model.libraryCaches().purgeRemovedLibraryCaches(url, previous);
    m_cachedStorageMap.remove(url);
    reloadOne(url); // detached
}

QCoro::Task<> Page1FolderLibraries::reloadOne(QString url)
{
    QPointer<Page1FolderLibraries> self(this);
    QPointer<Page1ViewModel> model(&m_services.model);
    const QList<QString> one{url};
    co_await m_services.model.folderStates().loadFolderLibraryStates(m_folder.id, one);
    if (!self || !model)
        co_return;
    if (model->shownLibrary().selectedFileURL() == url && model->shownLibrary().selectedLibrary())
        model->librarySelection().selectLibrary(model->shownLibrary().selectedLibrary(), true);
    emit rowsChanged();
}

void Page1FolderLibraries::confirmRemoval()
{
    AppPreferences &preferences = m_services.preferences;
    if (!preferences.askBeforeRemoveLibrary()) {
        if (m_onRemoveFolder)
            m_onRemoveFolder();
        return;
    }
    if (!m_services.askRemoval)
        return;
    QPointer<Page1FolderLibraries> self(this);
    m_services.askRemoval([self](RemovalAnswer answer) {
        if (!self || !answer.remove)
            return;
        if (answer.dontAskAgain)
            self->m_services.preferences.setAskBeforeRemoveLibrary(false);
        if (self->m_onRemoveFolder)
            self->m_onRemoveFolder();
    });
}

} // namespace rc
