// The refresh of a root folder and its cascade over the registered folders
// nested in it.
#include "pages/mediafolders/Page2Refresh.h"

#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/PublishedField.h"
#include "model/MediaFolderError.h"
#include "model/MediaFolderEventBus.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "repositories/MediaFoldersService.h"

#include <QPointer>

namespace rc {

Page2Refresh::Page2Refresh(Services services, Page2RegisteredFolders &registered, Page2Selection &selection,
                           Page2Rows &rows, Page2StateSync &stateSync, Page2Pipeline &pipeline, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registered(registered)
    , m_selection(selection)
    , m_rows(rows)
    , m_stateSync(stateSync)
    , m_pipeline(pipeline)
{
}

Page2Refresh::~Page2Refresh()
{
    if (m_refreshFolderTask)
        m_refreshFolderTask->cancel();
}

void Page2Refresh::setUpdatingFolderIds(QSet<QUuid> value)
{
    publish(this, m_updatingFolderIds, std::move(value), &Page2Refresh::updatingFolderIdsChanged);
}

void Page2Refresh::refreshFolder(const QUuid &folderId)
{
    m_services.logEvent(AnalyticsEvent::p2FolderRefreshed, {});
    m_selection.clearCollapsedHiddenFileSelection();

    std::optional<QString> rootURL;
    for (const MediaFolder &folder : std::as_const(m_registered.folders()))
        if (folder.id == folderId) {
            rootURL = folder.resolvedURL;
            break;
        }
    if (rootURL) {
        // A plain prefix would also clear a selection in "Media2" when
        // "Media" is refreshed.
        if (m_selection.selectedFolderURL() && isSameOrInside(*m_selection.selectedFolderURL(), *rootURL))
            m_selection.clearSelectionAndPane();
        if (m_selection.selectedFileURL() && isSameOrInside(*m_selection.selectedFileURL(), *rootURL))
            m_selection.clearSelectionAndPane();
    }

    const quint64 generation = ++m_updatingCascadeGeneration;
    MediaFoldersService &manager = m_services.registry;
    // The registered folders nested in this one, shallowest first.
    const QList<MediaFolder> others = manager.foldersOnSameVolume(folderId);
    QSet<QUuid> ids;
    for (const MediaFolder &folder : others)
        ids.insert(folder.id);
    const QSet<QUuid> expanded = manager.expandedFolderIDs();
    bool collapsedAny = false;
    for (const MediaFolder &folder : others)
        if (expanded.contains(folder.id)) {
            manager.setFolderTreeExpanded(folder.id, false);
            collapsedAny = true;
        }
    if (!ids.isEmpty() || !m_updatingFolderIds.isEmpty())
        setUpdatingFolderIds(ids);
    if (collapsedAny) {
        m_stateSync.requestLocalObjectWillChange();
        m_rows.rebuildFlatDisplayItems();
    }

    if (m_refreshFolderTask)
        m_refreshFolderTask->cancel();
    CancellationToken token;
    m_refreshFolderTask = token;
    runRefreshCascade(generation, ids, folderId, others, token);
}

QCoro::Task<> Page2Refresh::runRefreshCascade(quint64 generation, QSet<QUuid> ids, QUuid folderId,
                                              QList<MediaFolder> others, CancellationToken token)
{
    QPointer<Page2Refresh> self(this);
    auto refreshedFolder = [this](const QUuid &id) -> std::optional<MediaFolder> {
        for (const MediaFolder &folder : m_services.registry.folders())
            if (folder.id == id)
                return folder;
        return std::nullopt;
    };
    auto finish = [&] {
        if (m_updatingCascadeGeneration == generation && m_updatingFolderIds.intersects(ids)) {
            QSet<QUuid> remaining = m_updatingFolderIds;
            for (const QUuid &id : std::as_const(ids))
                remaining.remove(id);
            setUpdatingFolderIds(std::move(remaining));
        }
        if (m_refreshFolderTask == token)
            m_refreshFolderTask.reset();
        emit refreshCascadeFinished(generation);
    };

    const std::expected<void, MediaFolderError> rescanned = co_await m_services.registry.refreshFolder(folderId);
    if (!self)
        co_return;
    const std::optional<MediaFolder> chosen = rescanned ? refreshedFolder(folderId) : std::nullopt;
    if (chosen) {
        emit m_services.eventBus.folderAdded(*chosen);
        m_stateSync.syncStateFromRegistry();
        co_await m_pipeline.startFolderAnalysisPipeline(folderId);
        if (!self)
            co_return;
        if (token.isCancelled()) {
            finish();
            co_return;
        }
        m_stateSync.syncStateFromRegistry();
        logLine(QStringLiteral("✅ [Page2VM.refreshFolder] 새로고침 완료: ") + chosen->displayName());
    } else {
        const QString reason = rescanned ? errorDescription(MediaFolderError::notFound)
                                         : errorDescription(rescanned.error());
        logLine(QStringLiteral("❌ [Page2VM.refreshFolder] 새로고침 실패: ") + reason);
        m_stateSync.syncStateFromRegistry();
    }

    for (const MediaFolder &other : std::as_const(others)) {
        if (token.isCancelled())
            break;
        const std::expected<void, MediaFolderError> result = co_await m_services.registry.refreshFolder(other.id);
        if (!self)
            co_return;
        const std::optional<MediaFolder> refreshed = result ? refreshedFolder(other.id) : std::nullopt;
        if (refreshed) {
            emit m_services.eventBus.folderAdded(*refreshed);
            m_stateSync.syncStateFromRegistry();
            co_await m_pipeline.startFolderAnalysisPipeline(other.id);
            if (!self)
                co_return;
            logLine(QStringLiteral("✅ [Page2VM.refreshFolder] 중첩 폴더 새로고침 완료: ") + refreshed->displayName());
        } else {
            const QString reason =
                result ? errorDescription(MediaFolderError::notFound) : errorDescription(result.error());
            logLine(QStringLiteral("❌ [Page2VM.refreshFolder] 중첩 폴더 새로고침 실패(") + other.displayName()
                    + QStringLiteral("): ") + reason);
        }
        if (m_updatingCascadeGeneration == generation && m_updatingFolderIds.contains(other.id)) {
            QSet<QUuid> remaining = m_updatingFolderIds;
            remaining.remove(other.id);
            setUpdatingFolderIds(std::move(remaining));
        }
        m_stateSync.syncStateFromRegistry();
    }
    finish();
}

void Page2Refresh::rescanFolderOfMissingFile(const QString &fileURL)
{
    for (const MediaFolder &folder : std::as_const(m_registered.folders())) {
        if (!folder.resolvedURL || !isSameOrInside(fileURL, *folder.resolvedURL))
            continue;
        QSet<QString> missing = m_selection.missingPaths();
        missing.remove(fileURL);
        m_selection.setMissingPaths(std::move(missing));
        const QUuid id = folder.id;
        requestRefresh(id);
        return;
    }
}

void Page2Refresh::requestRefresh(const QUuid &folderId)
{
    if (refreshFolderHook)
        refreshFolderHook(folderId);
    else
        refreshFolder(folderId);
}

void Page2Refresh::cancelAll()
{
    if (m_refreshFolderTask)
        m_refreshFolderTask->cancel();
    m_refreshFolderTask.reset();
    setUpdatingFolderIds({});
}

} // namespace rc
