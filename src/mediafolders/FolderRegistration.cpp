#include "mediafolders/FolderRegistration.h"

#include "core/StandardizedPath.h"
#include "mediafolders/FolderBookmark.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/FolderRemoval.h"
#include "model/VolumeNames.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// The folder's one name: links followed, "." and ".." applied, no trailing
// slash. A path that does not exist keeps its standardized form.
QString canonicalFolderPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? standardizedPath(path) : canonical;
}

struct DuplicateCheck {
    QString canonicalPath;
    bool isRegistered = false;
};

DuplicateCheck checkDuplicate(const QString &path, const QStringList &registered)
{
    DuplicateCheck check{canonicalFolderPath(path), false};
    for (const QString &other : registered) {
        if (canonicalFolderPath(other) == check.canonicalPath) {
            check.isRegistered = true;
            break;
        }
    }
    return check;
}

} // namespace

MediaFolder FolderRegistration::makeRegisteredFolder(const QUuid &folderId, const QString &path, const QDateTime &now)
{
    MediaFolder folder;
    folder.id = folderId;
    folder.addedAt = now;
    folder.lastKnownPath = path;
    folder.lastKnownVolumeName = resolveVolumeName(path);
    folder.resolvedURL = path;
    folder.isAccessible = false;
    folder.isOffline = false;
    folder.isBookmarkPending = true;
    folder.loadState = FolderLoadState::registered;
    folder.isLocalVolume = true;                     // measured by the scan
    folder.volumeKey = QStringLiteral("__internal__"); // likewise
    folder.lastValidationTime = MediaFolder::distantPast();
    folder.recalculateCachedCounts();
    return folder;
}

QCoro::Task<std::expected<MediaFolder, MediaFolderError>> FolderRegistration::addFolder(QString path)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    // The folder joins the stored list: added before that list was read, it
    // would be saved alone over it (and be refused by no duplicate test).
    co_await m_registry.loadFolders();
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);
    const QString standardized = standardizedPath(path);
    QStringList registered;
    for (const MediaFolder &folder : m_registry.folderList()) {
        if (folder.resolvedURL)
            registered.append(*folder.resolvedURL);
    }
    // Canonical paths touch the disk (a slow network volume among them), so
    // they are worked out off the main thread.
    QFuture<DuplicateCheck> checking =
        QtConcurrent::run([standardized, registered] { return checkDuplicate(standardized, registered); });
    const DuplicateCheck check = co_await checking;
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);
    if (check.isRegistered || m_registering.contains(check.canonicalPath))
        co_return std::unexpected(MediaFolderError::alreadyExists);

    m_registering.insert(check.canonicalPath);
    auto result = co_await registerFolder(QUuid::createUuid(), standardized, false);
    if (registry)
        m_registering.remove(check.canonicalPath);
    co_return result;
}

QCoro::Task<std::expected<MediaFolder, MediaFolderError>> FolderRegistration::registerFolder(QUuid folderId,
                                                                                              QString path,
                                                                                              bool refresh)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    const MediaFoldersManager::Services &services = m_registry.services();

    // A removal of this folder (or of one holding it, or inside it) that is
    // still purging would delete what this registration and its scan store.
    co_await m_registry.removal().waitForPurgesOverlapping(path);
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);
    const auto folderAnalyses = co_await services.folderAnalyses.loadAsync();
    Q_UNUSED(folderAnalyses);
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);
    const auto fileAnalyses = co_await services.fileAnalyses.loadAsync();
    Q_UNUSED(fileAnalyses);
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);

    if (!refresh) {
        // What another registered folder covers (this one's parent or child)
        // is that folder's analysis too, and stays.
        const auto covered = coveredByOtherFolders(m_registry.folderList(), folderId);
        services.folderAnalyses.removeAnalysesUnderPath(path, covered);
        services.fileAnalyses.removeAnalyses(path, covered);
    }

    const MediaFolder fresh = makeRegisteredFolder(folderId, path, services.clock.now());
    const qsizetype index = refresh ? indexOfFolder(m_registry.folderList(), folderId) : -1;
    if (index >= 0)
        m_registry.updateFolderAt(index, [&fresh](MediaFolder &folder) { folder = fresh; });
    else
        m_registry.appendFolder(fresh);
    m_registry.scheduleCheckpointSave();

    QFuture<std::expected<QByteArray, platform::BookmarkError>> making =
        QtConcurrent::run([path] { return makeFolderBookmark(path); });
    const auto bookmark = co_await making;
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);
    if (!bookmark) {
        // Refresh mode too: a folder whose bookmark cannot be made again is
        // no longer registered.
        m_registry.removeFoldersWithId(folderId);
        co_return std::unexpected(MediaFolderError::bookmarkCreationFailed);
    }

    const bool stillRegistered = m_registry.updateFolder(folderId, [&bookmark](MediaFolder &folder) {
        folder.bookmarkData = *bookmark;
        folder.isAccessible = true;
        folder.isBookmarkPending = false;
        folder.loadState = FolderLoadState::registered;
    });
    if (stillRegistered) {
        m_registry.bumpStateRevision();
        if (!m_registry.scanning().hasScanTasks() && !m_registry.analysis().hasAnalysisTasks())
            m_registry.saveAsync();
        else
            m_registry.scheduleDeferredRegistrationSave();
        m_registry.scheduleCheckpointSave();
    }
    m_registry.scanning().enqueueFolderScan(folderId, path);

    if (const MediaFolder *registered = firstFolderWithId(m_registry.folderList(), folderId))
        co_return *registered;
    co_return fresh;
}

QCoro::Task<std::expected<void, MediaFolderError>> FolderRegistration::refreshFolder(QUuid folderId)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    const MediaFolder *found = firstFolderWithId(m_registry.folderList(), folderId);
    if (!found)
        co_return std::unexpected(MediaFolderError::notFound);
    if (!found->resolvedURL)
        co_return std::unexpected(MediaFolderError::bookmarkCreationFailed);
    const MediaFolder snapshot = *found;
    const QString path = *snapshot.resolvedURL;
    m_registry.removeFolderState(folderId, snapshot, path, false);
    co_await m_registry.purgeStoredData(snapshot, folderId, path);
    if (!registry)
        co_return std::unexpected(MediaFolderError::notFound);
    const auto registered = co_await registerFolder(folderId, path, true);
    if (!registered)
        co_return std::unexpected(registered.error());
    co_return std::expected<void, MediaFolderError>();
}

} // namespace rc
