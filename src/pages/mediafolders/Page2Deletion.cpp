#include "pages/mediafolders/Page2Deletion.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "core/PathContainment.h"
#include "core/PublishedField.h"
#include "fileops/MediaDeletionService.h"
#include "fileops/OriginalExternalizer.h"
#include "model/CollectFiles.h"
#include "pages/mediafolders/Page2NameOrder.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "repositories/MediaFoldersService.h"

#include <QPointer>

#include <functional>
#include <utility>

namespace rc {

namespace {

constexpr int kMediaFileContext = 0; // the media-file wording of the service's alerts

} // namespace

Page2Deletion::Page2Deletion(Services services, Page2RegisteredFolders &registered, Page2Rows &rows,
                             Page2Selection &selection, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registered(registered)
    , m_rows(rows)
    , m_selection(selection)
{
    refreshUnknownUsage();
}

void Page2Deletion::scheduleUnknownUsageRefresh()
{
    if (std::exchange(m_unknownUsageRefreshQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_unknownUsageRefreshQueued = false;
            refreshUnknownUsage();
        },
        Qt::QueuedConnection);
}

void Page2Deletion::refreshUnknownUsage()
{
    const bool ready = m_services.deletion && m_services.deletion->isReady();
    if (std::exchange(m_deletionReady, ready) != ready)
        emit deletionReadinessChanged();
    QStringList reasons;
    if (m_services.deletion)
        for (const UsageGap &gap : m_services.deletion->usageGaps())
            reasons.append(gap.text());
    if (reasons == m_unknownUsageReasons)
        return;
    m_unknownUsageReasons = std::move(reasons);
    emit unknownUsageReasonsChanged();
}

void Page2Deletion::setUnusedDeletionRequest(std::optional<UnusedDeletionRequest> value)
{
    publish(this, m_unusedDeletionRequest, std::move(value), &Page2Deletion::unusedDeletionRequestChanged);
}

bool Page2Deletion::isLocalVolume(const QString &path) const
{
    return m_services.isPathOnLocalVolume ? m_services.isPathOnLocalVolume(path)
                                          : rc::isPathOnLocalVolume(path);
}

bool Page2Deletion::canDeleteUnusedFiles() const
{
    if (m_selection.selectedFileURL() || !m_selection.selectedFolderURL() || m_selection.isAnalyzing()
        || m_selection.isAnalyzingFile())
        return false;
    // The files the shown analysis matched are the used ones of its own
    // folder only: offered for another, each of that one's used files
    // would pass for unused.
    if (!m_selection.isShownResultForSelectedFolder())
        return false;
    if (!m_unknownUsageReasons.isEmpty())
        return false;
    // The service would refuse every file: none is offered as unused.
    if (m_services.deletion && !m_services.deletion->isReady())
        return false;
    const FolderAnalysisResult &shown = m_selection.analysisResult();
    const qint64 unused = shown.totalFiles - std::min(shown.totalFiles, shown.usedFiles + shown.reusableFiles);
    return unused >= 1 && !m_selection.missingPaths().contains(*m_selection.selectedFolderURL())
        && !m_registered.isInsideOfflineFolder(*m_selection.selectedFolderURL());
}

QList<MediaFile> Page2Deletion::collectUnusedFiles() const
{
    if (m_selection.selectedFileURL() || !m_selection.isShownResultForSelectedFolder())
        return {};
    const std::optional<SelectedFolderTarget> target = m_registered.folderTarget(*m_selection.selectedFolderURL());
    if (!target)
        return {};
    const QUuid rootId = std::holds_alternative<SelectedFolderTarget::Root>(target->target)
        ? std::get<SelectedFolderTarget::Root>(target->target).rootId
        : std::get<SelectedFolderTarget::Subfolder>(target->target).folderId;
    const auto root = std::find_if(m_registered.folders().cbegin(), m_registered.folders().cend(),
                                   [&](const MediaFolder &folder) { return folder.id == rootId; });
    if (root == m_registered.folders().cend())
        return {};

    const QSet<QString> used = allMatchedFilePaths(m_selection.analysisResult().libraryMatches);
    const QSet<QString> reusable(m_selection.analysisResult().reusableFilePaths.cbegin(),
                                 m_selection.analysisResult().reusableFilePaths.cend());
    const QString &selected = *m_selection.selectedFolderURL();
    QList<const MediaFile *> keptFiles;
    auto consider = [&](const MediaFile &file) {
        if (!used.contains(file.url) && !reusable.contains(file.url))
            keptFiles.append(&file);
    };
    // A folder's files lie in it: below the selected folder's own node every
    // file is a candidate, and nothing outside it is visited.
    std::function<void(const QList<MediaSubfolder> &)> takeAll = [&](const QList<MediaSubfolder> &subfolders) {
        for (const MediaSubfolder &subfolder : subfolders) {
            for (const MediaFile &file : subfolder.files)
                consider(file);
            takeAll(subfolder.subfolders);
        }
    };
    std::function<const MediaSubfolder *(const QList<MediaSubfolder> &)> node =
        [&](const QList<MediaSubfolder> &subfolders) -> const MediaSubfolder * {
        for (const MediaSubfolder &subfolder : subfolders) {
            if (subfolder.url == selected)
                return &subfolder;
            if (isSameOrInside(selected, subfolder.url))
                return node(subfolder.subfolders);
        }
        return nullptr;
    };
    if (root->resolvedURL == selected) {
        for (const MediaFile &file : root->files)
            consider(file);
        takeAll(root->subfolders);
    } else if (const MediaSubfolder *own = node(root->subfolders)) {
        for (const MediaFile &file : own->files)
            consider(file);
        takeAll(own->subfolders);
    } else {
        // A selection the tree has no node for: the containment decides.
        QList<MediaFile> candidates = root->files;
        collectFiles(root->subfolders, candidates);
        for (const MediaFile &file : std::as_const(candidates))
            if (isSameOrInside(file.url, selected))
                consider(file);
        return sortedByName(keptFiles);
    }
    return sortedByName(keptFiles);
}

QList<MediaFile> Page2Deletion::sortedByName(const QList<const MediaFile *> &kept)
{
    QList<QStringView> names;
    names.reserve(kept.size());
    for (const MediaFile *file : kept)
        names.append(file->name);
    QList<MediaFile> ordered;
    ordered.reserve(kept.size());
    for (const qsizetype index : finderNameOrder(names))
        ordered.append(*kept.at(index));
    return ordered;
}

void Page2Deletion::requestUnusedDeletion()
{
    refreshUnknownUsage(); // asked now, not as of the last change announced
    if (!canDeleteUnusedFiles() || !m_selection.selectedFolderURL())
        return;
    QList<MediaFile> files = collectUnusedFiles();
    if (files.isEmpty())
        return;
    const bool permanent =
        m_services.preferences.shouldDeletePermanently(isLocalVolume(*m_selection.selectedFolderURL()));
    setUnusedDeletionRequest(
        UnusedDeletionRequest{QUuid::createUuid(), std::move(files), permanent, *m_selection.selectedFolderURL()});
}

QCoro::Task<> Page2Deletion::performUnusedDeletion()
{
    if (!m_unusedDeletionRequest)
        co_return;
    const UnusedDeletionRequest request = *m_unusedDeletionRequest;
    setUnusedDeletionRequest(std::nullopt);
    if (!m_services.deletion)
        co_return;
    QStringList urls;
    urls.reserve(request.files.size());
    for (const MediaFile &file : request.files)
        urls.append(file.url);
    QPointer<Page2Deletion> self(this);
    const MediaDeletionService::DeletionResult result = co_await m_services.deletion->deleteFiles(
        urls, MediaDeletionService::kUnusedFilesContext, true, request.permanentDelete);
    if (!self || result.deletedURLs.isEmpty())
        co_return;
    const QSet<QString> deleted(result.deletedURLs.cbegin(), result.deletedURLs.cend());
    // Moved on meanwhile: the new selection's own analysis replaces the
    // pane, and this one must not be taken for it; nor is another folder's
    // own analysis cut by these files, or its next invalidation swallowed.
    if (m_selection.selectedFolderURL() != request.folderURL || !m_selection.isShownResultForSelectedFolder())
        co_return;
    m_selection.setAnalysisResult(m_selection.analysisResult().removingPaths(deleted));
    m_selection.rebuildLibraryMatchMaps();
    m_selection.suppressNextInvalidationForSelfDeletion();
}

QCoro::Task<> Page2Deletion::deleteSelectedFile()
{
    if (!m_selection.selectedFileURL() || m_registered.isInsideOfflineFolder(*m_selection.selectedFileURL()))
        co_return;
    if (m_selection.selectedFolderURL()) {
        for (const MediaFolder &folder : m_services.registry.folders())
            if (folder.resolvedURL == *m_selection.selectedFolderURL() && folder.isOffline)
                co_return;
    }
    if (!m_services.deletion)
        co_return;
    const QString url = *m_selection.selectedFileURL();
    const bool permanent = m_services.preferences.shouldDeletePermanently(isLocalVolume(url));
    QStringList one; // no braced list: GCC 12 miscompiles one in a coroutine
    one.append(url);
    QPointer<Page2Deletion> self(this);
    const MediaDeletionService::DeletionResult result =
        co_await m_services.deletion->deleteFiles(one, kMediaFileContext, false, permanent);
    if (!self || result.deletedURLs.isEmpty())
        co_return;
    m_selection.setSelectedFileURL(std::nullopt);
    m_selection.setSelectedMediaFile(std::nullopt);
    m_selection.setCachedFCPMediaFile(std::nullopt);
    m_rows.folderListNavigator().select(std::nullopt);
}

} // namespace rc
