#include "pages/libraries/Page1AutoLoad.h"

#include "appservices/AppPreferences.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QPointer>

namespace rc {

Page1AutoLoad::Page1AutoLoad(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(services), m_parts(parts)
{
}

void Page1AutoLoad::autoLoadLastLibraryIfNeeded()
{
    if (m_services.monitoredFolders.folders().isEmpty() || !m_services.preferences.autoLoadLastLibrary())
        return;
    const std::optional<QString> lastPath = m_services.preferences.lastLibraryPath();
    const bool fallback = !lastPath;
    const std::optional<QString> url = lastPath ? lastPath : firstMonitoredLibraryURL();
    if (!url)
        return;
    const QString path = *url;
    if (m_parts.shownLibrary.selectedFileURL() == path && m_parts.shownLibrary.selectedLibrary())
        return;

    // Synchronously: the folders' copies, then what the store holds in
    // memory without a read.
    std::optional<StoredLibraryData> record;
    const QHash<QUuid, QHash<QString, StoredLibraryData>> &copies = m_parts.folderStates.folderStorageData();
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
    [](QPointer<Page1AutoLoad> self, FCPLibraryStorageManager *store, QUuid token, QString path, QString url,
       bool fallback) -> QCoro::Task<> {
        const std::optional<StoredLibraryData> loaded = co_await store->libraryDataAsync(path);
        if (!self)
            co_return;
        // A newer auto-load, or the user's own choice meanwhile, wins.
        if (self->m_autoLoadLastLibraryToken != token || self->m_parts.shownLibrary.selectedFileURL()) {
            emit self->autoLoadFinished();
            co_return;
        }
        if (loaded) {
            self->applyAutoLoadedLibrary(*loaded, path, url);
        } else if (fallback) {
            self->m_parts.shownLibrary.setSelectedFileURL(url);
            self->m_parts.keyboard.libraryNavigator().select(url);
        }
        emit self->autoLoadFinished();
    }(QPointer<Page1AutoLoad>(this), &store, token, path, *url, fallback);
}

std::optional<QString> Page1AutoLoad::firstMonitoredLibraryURL() const
{
    const MonitoredFoldersManager::FolderLibraries &libraries = m_services.monitoredFolders.folderLibraries();
    for (const MonitoredFolder &folder : m_services.monitoredFolders.folders()) {
        const QStringList urls = libraries.value(folder.id);
        if (!urls.isEmpty())
            return urls.first();
    }
    return std::nullopt;
}

void Page1AutoLoad::applyAutoLoadedLibrary(const StoredLibraryData &record, const QString &libraryPath,
                                            const QString &libraryURL)
{
    // Before the selection is published: the page's reaction to it finds
    // the library handled and does not switch a second time.
    m_parts.shownLibrary.setLastHandledLibraryPath(libraryPath);
    m_parts.shownLibrary.setSelectedLibrary(record.info);
    m_parts.shownLibrary.setSelectedFileURL(libraryURL);
    m_parts.keyboard.libraryNavigator().select(libraryURL);
    applyStoredLibraryRecord(record);
}

void Page1AutoLoad::applyStoredLibraryRecord(const StoredLibraryData &record)
{
    m_parts.shownLibrary.applyOriginalFiles(record.originalFiles.value_or(QList<FCPMediaFile>{}));
    m_parts.shownLibrary.applySymlinkedFiles(record.symbolicLinkFiles.value_or(QList<FCPMediaFile>{}));
    m_parts.linkMarks.setValidSymlinkCount(record.validSymlinkCount);
    m_parts.shownLibrary.setIsLoadingOriginals(false);
    m_parts.shownLibrary.setIsLoadingSymlinks(false);
    m_parts.linkMarks.applyStoredLinkMarks(record);
    m_parts.linkChecks.rescanLinkResolution(m_parts.shownLibrary.symlinkedFiles(), m_parts.linkMarks.brokenSymlinkIds(),
                                            record.info.url);
    m_parts.librarySelection.cancelPipeline();
    if (record.version <= 8)
        m_parts.librarySelection.reanalyzeSelectedLibrary();
}

} // namespace rc
