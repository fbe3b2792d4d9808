// The shown library's link sizes and link marks: the attribute refresh after
// a mount, the merge of loaded sizes, the mount-state recheck and the
// re-resolution after a paint from the stored record.
#include "pages/libraries/Page1LinkChecks.h"

#include "core/Clock.h"
#include "core/TaskSlot.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/libraries/Page1ShownLibrary.h"

#include "library/FCPLibraryLinks.h"
#include "pages/libraries/MediaFileIds.h"
#include "pages/libraries/Page1RecordTexts.h"
#include "repositories/ContainsUnresolvedSymlinkSize.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

using page1::uuidKeyed;
using page1::uuidTexts;

} // namespace

Page1LinkChecks::Page1LinkChecks(Services services, Page1ShownLibrary &shownLibrary, Page1LinkMarks &linkMarks,
                                 QObject *parent)
    : QObject(parent), m_services(services), m_shownLibrary(shownLibrary), m_linkMarks(linkMarks)
{
}

void Page1LinkChecks::cancelRescan()
{
    if (m_rescanLinkResolutionTask)
        m_rescanLinkResolutionTask->cancel();
}

void Page1LinkChecks::cancelTasks()
{
    cancelTask(m_rescanLinkResolutionTask);
    cancelTask(m_mountStateRecheckTask);
    cancelTask(m_refreshSizeTask);
}

// ---- sizes ---------------------------------------------------------------------------------

void Page1LinkChecks::refreshSymlinkSizes()
{
    if (!containsUnresolvedSymlinkSize(m_shownLibrary.symlinkedFiles()))
        return;
    replaceTask(m_refreshSizeTask, CancellationToken());
    QList<FCPMediaFile> links = m_shownLibrary.symlinkedFiles();
    refreshSymlinkAttributes(links); // detached; its token is m_refreshSizeTask
}

void Page1LinkChecks::handleSymlinkSizeBatch()
{
    if (!m_shownLibrary.selectedLibrary())
        return;
    QList<FCPMediaFile> links = m_shownLibrary.symlinkedFiles();
    QHash<QUuid, SymlinkSizeLoader::LoadedSizeInfo> sizes = m_services.sizeLoader.loadedSizes();
    std::optional<FCPLibraryInfo> library = m_shownLibrary.selectedLibrary();
    applyLoadedSymlinkSizes(links, sizes, library); // detached, not stored
}

QCoro::Task<> Page1LinkChecks::refreshSymlinkAttributes(QList<FCPMediaFile> links)
{
    QPointer<Page1LinkChecks> self(this);
    const std::optional<CancellationToken> task = m_refreshSizeTask;
    const std::optional<QString> libraryAtStart = m_shownLibrary.lastHandledLibraryPath();
    QFuture<QList<FCPMediaFile>> reading =
        QtConcurrent::run(QThreadPool::globalInstance(),
                          [links] { return FCPLibraryAnalyzer::refreshFileAttributes(links); });
    const QList<FCPMediaFile> reread = co_await reading;
    if (!self)
        co_return;
    if (!(task && task->isCancelled()))
        self->applyRefreshedAttributes(links, reread, libraryAtStart);
    emit self->symlinkAttributesRefreshed();
}

void Page1LinkChecks::applyRefreshedAttributes(const QList<FCPMediaFile> &links, const QList<FCPMediaFile> &reread,
                                              const std::optional<QString> &libraryAtStart)
{
    // Another library's links never reach this one's lists or record.
    if (m_shownLibrary.lastHandledLibraryPath() != libraryAtStart
        || mediaFileIds(m_shownLibrary.symlinkedFiles()) != mediaFileIds(links))
        return;
    QSet<QUuid> changed;
    const qsizetype common = std::min(links.size(), reread.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (links.at(i).sizeBytes != reread.at(i).sizeBytes)
            changed.insert(reread.at(i).id);
    }
    if (changed.isEmpty())
        return;
    m_shownLibrary.applySymlinkedFiles(reread);
    emit symlinkRowsChanged(changed);
    if (!m_shownLibrary.selectedLibrary())
        return;
    const QString path = m_shownLibrary.selectedLibrary()->url;
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(path);
    if (!record)
        return;
    record->version = StoredLibraryData::kCurrentVersion;
    record->symbolicLinkFiles = reread;
    record->storedAt = m_services.clock.now();
    m_services.libraryStore.saveLibraryData(path, *record);
    markLibraryForSync(m_services.dirtyQueue, path);
}

QCoro::Task<> Page1LinkChecks::applyLoadedSymlinkSizes(QList<FCPMediaFile> links,
                                                      QHash<QUuid, SymlinkSizeLoader::LoadedSizeInfo> sizes,
                                                      std::optional<FCPLibraryInfo> library)
{
    if (links.isEmpty() || sizes.isEmpty() || !library)
        co_return;
    QPointer<Page1LinkChecks> self(this);
    struct Merge {
        QList<FCPMediaFile> files;
        QSet<QUuid> changed;
    };
    QFuture<Merge> merging = QtConcurrent::run(&m_services.utilityPool, [links, sizes] {
        Merge merge{links, {}};
        for (FCPMediaFile &file : merge.files) {
            if (file.sizeBytes != -1)
                continue; // a known size is never replaced by the loader's
            const auto loaded = sizes.constFind(file.id);
            if (loaded == sizes.cend() || loaded->sizeBytes <= 0)
                continue;
            FCPMediaFile updated = file;
            updated.size = loaded->size;
            updated.sizeBytes = loaded->sizeBytes;
            if (loaded->modificationDate)
                updated.modificationDate = loaded->modificationDate;
            updated.creationDate.reset();
            file = std::move(updated);
            merge.changed.insert(file.id);
        }
        return merge;
    });
    const Merge merge = co_await merging;
    if (!self)
        co_return;
    const QString path = library->url;
    // The merge was made for the library selected when the batch came: a
    // later selection keeps its own links.
    const std::optional<FCPLibraryInfo> &selected = self->m_shownLibrary.selectedLibrary();
    if (merge.changed.isEmpty() || !selected || selected->url != path
        || mediaFileIds(self->m_shownLibrary.symlinkedFiles()) != mediaFileIds(links)) {
        emit self->symlinkSizesApplied();
        co_return;
    }
    self->m_shownLibrary.applySymlinkedFiles(merge.files);
    emit self->symlinkRowsChanged(merge.changed);
    if (std::optional<StoredLibraryData> record = self->m_services.libraryStore.libraryData(path)) {
        record->version = StoredLibraryData::kCurrentVersion;
        record->symbolicLinkFiles = merge.files;
        const Services &services = self->m_services;
        announceStoredRecord(services.libraryStore, services.dirtyQueue, services.eventBus, path, *record);
    }
    emit self->symlinkSizesApplied();
}

// ---- marks ---------------------------------------------------------------------------------

void Page1LinkChecks::storeLinkResolution(const QString &libraryPath, const LinkResolutionResult &result)
{
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(libraryPath);
    if (!record)
        return;
    record->version = StoredLibraryData::kCurrentVersion;
    record->resolutionSummary = LibrarySymlinkResolution::tally(result.stateById);
    record->brokenSymlinkIds = uuidTexts(LibrarySymlinkResolution::brokenLinkIds(result.stateById));
    record->unmountedVolumeSymlinkIds = uuidTexts(LibrarySymlinkResolution::unmountedLinkIds(result.stateById));
    record->unmountedVolumeNames = uuidKeyed(result.unmountedVolumeNames);
    record->validSymlinkCount = result.validCount;
    m_services.libraryStore.saveLibraryData(libraryPath, *record);
    markLibraryForSync(m_services.dirtyQueue, libraryPath);
}

void Page1LinkChecks::recheckMountStates()
{
    if (m_linkMarks.isCheckingBrokenSymlinks() || m_shownLibrary.symlinkedFiles().isEmpty())
        return;
    replaceTask(m_mountStateRecheckTask, CancellationToken());
    QList<FCPMediaFile> links = m_shownLibrary.symlinkedFiles();
    QSet<QUuid> broken = m_linkMarks.brokenSymlinkIds();
    std::optional<QString> path = m_shownLibrary.selectedLibraryPath();
    runMountStateRecheck(links, broken, path); // detached; its token is m_mountStateRecheckTask
}

QCoro::Task<> Page1LinkChecks::runMountStateRecheck(QList<FCPMediaFile> links, QSet<QUuid> brokenIds,
                                                   std::optional<QString> libraryPath)
{
    QPointer<Page1LinkChecks> self(this);
    const std::optional<CancellationToken> task = m_mountStateRecheckTask;
    QFuture<LinkResolutionResult> resolving = QtConcurrent::run(QThreadPool::globalInstance(), [links, brokenIds] {
        return LibrarySymlinkResolution::quickResolveLinkStates(links, brokenIds);
    });
    const LinkResolutionResult result = co_await resolving;
    if (!self)
        co_return;
    const std::optional<QString> selected = self->m_shownLibrary.selectedLibraryPath();
    // A recheck that comes back after another selection, or cancelled,
    // changes nothing.
    if (!(task && task->isCancelled()) && selected == libraryPath) {
        self->m_linkMarks.applyLinkResolution(result);
        if (selected)
            self->storeLinkResolution(*selected, result);
        self->m_mountStateRecheckTask.reset();
    }
    emit self->mountStateRecheckFinished();
}

void Page1LinkChecks::rescanLinkResolution(QList<FCPMediaFile> links, QSet<QUuid> knownBroken, QString libraryPath)
{
    if (m_rescanLinkResolutionTask)
        m_rescanLinkResolutionTask->cancel();
    if (links.isEmpty())
        return;
    m_rescanLinkResolutionTask = CancellationToken();
    QList<QUuid> ids = mediaFileIds(links);
    QSet<QUuid> unmounted = m_linkMarks.unmountedVolumeSymlinkIds();
    QSet<QUuid> broken = m_linkMarks.brokenSymlinkIds();
    std::optional<QString> path = libraryPath.isEmpty() ? std::nullopt : std::optional<QString>(libraryPath);
    runLinkResolutionRescan(links, knownBroken, ids, unmounted, broken, path); // detached
}

QCoro::Task<> Page1LinkChecks::runLinkResolutionRescan(QList<FCPMediaFile> links, QSet<QUuid> knownBroken,
                                                      QList<QUuid> ids, QSet<QUuid> unmountedBefore,
                                                      QSet<QUuid> brokenBefore, std::optional<QString> libraryPath)
{
    QPointer<Page1LinkChecks> self(this);
    const std::optional<CancellationToken> task = m_rescanLinkResolutionTask;
    QFuture<LinkResolutionResult> resolving = QtConcurrent::run(&m_services.utilityPool, [links, knownBroken] {
        return LibrarySymlinkResolution::quickResolveLinkStates(links, knownBroken);
    });
    const LinkResolutionResult result = co_await resolving;
    if (!self)
        co_return;
    // The shown links changed while it ran (even the same files in another
    // order): the result belongs to a list that is gone.
    if (!(task && task->isCancelled()) && mediaFileIds(self->m_shownLibrary.symlinkedFiles()) == ids) {
        self->m_linkMarks.applyLinkResolution(result);
        const bool marksChanged = LibrarySymlinkResolution::unmountedLinkIds(result.stateById) != unmountedBefore
                                  || LibrarySymlinkResolution::brokenLinkIds(result.stateById) != brokenBefore;
        if (marksChanged && libraryPath)
            self->storeLinkResolution(*libraryPath, result);
    }
    emit self->linkResolutionRescanFinished();
}

} // namespace rc
