#include "pages/libraries/Page1ViewModel.h"

#include "appservices/AppPreferences.h"
#include "monitored/MonitoredFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QPointer>

namespace rc {

void Page1ViewModel::autoLoadLastLibraryIfNeeded()
{
    if (m_services.monitoredFolders.folders().isEmpty() || !m_services.preferences.autoLoadLastLibrary())
        return;
    const std::optional<QString> lastPath = m_services.preferences.lastLibraryPath();
    const bool fallback = !lastPath;
    const std::optional<QString> url = lastPath ? lastPath : firstMonitoredLibraryURL();
    if (!url)
        return;
    const QString path = *url;
    if (m_shownLibrary.selectedFileURL() == path && m_shownLibrary.selectedLibrary())
        return;

    // Synchronously: the folders' copies, then what the store holds in
    // memory without a read.
    std::optional<StoredLibraryData> record;
    const QHash<QUuid, QHash<QString, StoredLibraryData>> &copies = m_folderStates.folderStorageData();
    for (auto folder = copies.cbegin(); folder != copies.cend() && !record; ++folder) {
        if (const auto it = folder->constFind(path); it != folder->cend())
            record = *it;
    }
    FCPLibraryStorageManager &store = m_services.libraryStore;
    if (!record) {
        if (FCPLibraryStorageManager::Records *memory = store.memoryStorage()) {
            if (const auto it = memory->constFind(path); it != memory->cend())
                record = *it;
        } else {
            if (!store.hasLoadedFromDisk())
                store.startHydrationIfNeeded();
            record = store.pendingUpdate(path);
        }
    }
    if (record) {
        applyAutoLoadedLibrary(*record, path, *url);
        return;
    }

    const QUuid token = QUuid::createUuid();
    m_autoLoadLastLibraryToken = token;
    [](QPointer<Page1ViewModel> self, FCPLibraryStorageManager *store, QUuid token, QString path, QString url,
       bool fallback) -> QCoro::Task<> {
        const std::optional<StoredLibraryData> loaded = co_await store->libraryDataAsync(path);
        if (!self)
            co_return;
        // A newer auto-load, or the user's own choice meanwhile, wins.
        if (self->m_autoLoadLastLibraryToken != token || self->m_shownLibrary.selectedFileURL()) {
            emit self->autoLoadFinished();
            co_return;
        }
        if (loaded) {
            self->applyAutoLoadedLibrary(*loaded, path, url);
        } else if (fallback) {
            self->m_shownLibrary.setSelectedFileURL(url);
            self->m_keyboard.libraryNavigator().select(url);
        }
        emit self->autoLoadFinished();
    }(QPointer<Page1ViewModel>(this), &store, token, path, *url, fallback);
}

std::optional<QString> Page1ViewModel::firstMonitoredLibraryURL() const
{
    const MonitoredFoldersManager::FolderLibraries &libraries = m_services.monitoredFolders.folderLibraries();
    for (const MonitoredFolder &folder : m_services.monitoredFolders.folders()) {
        const QStringList urls = libraries.value(folder.id);
        if (!urls.isEmpty())
            return urls.first();
    }
    return std::nullopt;
}

void Page1ViewModel::applyAutoLoadedLibrary(const StoredLibraryData &record, const QString &libraryPath,
                                            const QString &libraryURL)
{
    // Before the selection is published: the page's reaction to it finds
    // the library handled and does not switch a second time.
    m_shownLibrary.setLastHandledLibraryPath(libraryPath);
    m_shownLibrary.setSelectedLibrary(record.info);
    m_shownLibrary.setSelectedFileURL(libraryURL);
    m_keyboard.libraryNavigator().select(libraryURL);
    applyStoredLibraryRecord(record);
}

void Page1ViewModel::applyStoredLibraryRecord(const StoredLibraryData &record)
{
    m_shownLibrary.applyOriginalFiles(record.originalFiles.value_or(QList<FCPMediaFile>{}));
    m_shownLibrary.applySymlinkedFiles(record.symbolicLinkFiles.value_or(QList<FCPMediaFile>{}));
    m_linkMarks.setValidSymlinkCount(record.validSymlinkCount);
    m_shownLibrary.setIsLoadingOriginals(false);
    m_shownLibrary.setIsLoadingSymlinks(false);
    m_linkMarks.applyStoredLinkMarks(record);
    m_linkChecks.rescanLinkResolution(m_shownLibrary.symlinkedFiles(), m_linkMarks.brokenSymlinkIds(), record.info.url);
    if (m_libraryPipelineTask) {
        m_libraryPipelineTask->cancel();
        m_libraryPipelineTask.reset();
    }
    if (record.version <= 8)
        reanalyzeSelectedLibrary();
}

// ---- render cache ---------------------------------------------------------------------------

FCPLibraryInfo Page1ViewModel::clearingRenderStats(const FCPLibraryInfo &info)
{
    FCPLibraryInfo cleared = info;
    // New ids: the views key their rows by them and must draw them anew.
    cleared.id = QUuid::createUuid();
    for (FCPEvent &event : cleared.events) {
        event.id = QUuid::createUuid();
        event.renderStats = FCPRenderStats{};
    }
    cleared.renderStats = FCPRenderStats{};
    return cleared;
}

void Page1ViewModel::handleRenderCacheDeleted()
{
    if (m_services.logEvent)
        m_services.logEvent(AnalyticsEvent::p1CacheDeleted, {});
    if (!m_shownLibrary.selectedLibrary())
        return;
    const FCPLibraryInfo info = clearingRenderStats(*m_shownLibrary.selectedLibrary());
    m_shownLibrary.setSelectedLibrary(info);
    const QString path = info.url;
    if (std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(path)) {
        record->version = StoredLibraryData::kCurrentVersion;
        record->info = info;
        m_folderStates.copyRecordToFolders(path, *record, true);
        announceStoredRecord(m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus, path, *record);
    }
    reanalyzeSelectedLibrary();
}

} // namespace rc
