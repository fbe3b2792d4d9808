#include "pages/libraries/Page1Relinks.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "core/TaskSlot.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "fileops/FileOperationJournal.h"
#include "model/FileLocation.h"
#include "pages/libraries/FileContentModificationDate.h"
#include "pages/libraries/LinkFollowUpRecord.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/libraries/Page1RecordTexts.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/LibraryRecordFollowUp.h"

#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

constexpr int kResolutionChunks = 8;

// A link's target as an absolute path: a relative one is read from the
// link's own folder.
std::optional<QString> absoluteTarget(const FCPMediaFile &link)
{
    if (!link.symlinkTarget || link.symlinkTarget->isEmpty())
        return std::nullopt;
    return resolveSymlinkDestinationPath(*link.symlinkTarget, link.url);
}

QFuture<SymlinkEnrichmentResult> resolveOnPool(QList<FCPMediaFile> links, QString libraryPath)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [links = std::move(links), libraryPath] {
        return LibrarySymlinkResolution::resolveLibrarySymlinks(links, libraryPath, true, kResolutionChunks);
    });
}

// The links' targets, the files that became part of the library.
QStringList targetsOf(const QList<FCPMediaFile> &links)
{
    QStringList targets;
    for (const FCPMediaFile &link : links) {
        if (const std::optional<QString> target = absoluteTarget(link))
            targets.append(*target);
    }
    return targets;
}

} // namespace

Page1Relinks::Page1Relinks(Services services, Page1ShownLibrary &shownLibrary, Page1LinkMarks &linkMarks,
                           QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_shownLibrary(shownLibrary), m_linkMarks(linkMarks)
{
}

void Page1Relinks::cancelTasks()
{
    cancelTask(m_refreshRelinkTask);
}

// ---- shared steps --------------------------------------------------------------------------

void Page1Relinks::announceLibraryRecord(const QString &libraryPath, const StoredLibraryData &record)
{
    announceStoredRecord(m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus, libraryPath, record);
}

// ---- the whole library after the window closed ---------------------------------------------

void Page1Relinks::refreshAfterRelink()
{
    if (!m_shownLibrary.selectedLibrary())
        return;
    const CancellationToken task;
    replaceTask(m_refreshRelinkTask, task);
    runRefreshAfterRelink(task, *m_shownLibrary.selectedLibrary()); // detached; its token is m_refreshRelinkTask
}

QCoro::Task<> Page1Relinks::runRefreshAfterRelink(CancellationToken task, FCPLibraryInfo library)
{
    QPointer<Page1Relinks> self(this);
    const QString path = library.url;
    const QList<FCPMediaFile> links = m_shownLibrary.symlinkedFiles();
    if (links.isEmpty())
        co_return;
    QFuture<SymlinkEnrichmentResult> resolving = resolveOnPool(links, path);
    const SymlinkEnrichmentResult resolved = co_await resolving;
    if (!self || task.isCancelled())
        co_return;
    const QHash<QUuid, LinkResolutionState> &states = resolved.resolution.stateById;
    self->m_shownLibrary.applySymlinkedFiles(resolved.hydratedFiles);
    self->m_linkMarks.publishLinkMarks(LibrarySymlinkResolution::brokenLinkIds(states),
                           LibrarySymlinkResolution::unmountedLinkIds(states), resolved.resolution.unmountedVolumeNames);
    QFuture<QDateTime> reading =
        QtConcurrent::run(&self->m_services.utilityPool, [path] { return fileContentModificationDate(path); });
    const QDateTime modified = co_await reading;
    if (!self || task.isCancelled())
        co_return;
    const std::optional<StoredLibraryData> old = self->m_services.libraryStore.libraryData(path);
    const StoredLibraryData record =
        linkFollowUpRecord(old, library, modified, self->m_services.clock.now(), self->m_shownLibrary.originalFiles(),
                           resolved.hydratedFiles, states, self->m_linkMarks.brokenSymlinkIds(),
                           self->m_linkMarks.unmountedVolumeSymlinkIds(), self->m_linkMarks.unmountedVolumeNames());
    self->announceLibraryRecord(path, record);

    // The record is saved: its follow-up runs to the end, or the relinked
    // files would look unused.
    LibraryRecordFollowUp *followUp = &self->m_services.recordFollowUp;
    co_await followUp->follow(path, record, old, targetsOf(resolved.hydratedFiles));
    if (!self)
        co_return;
    emit self->relinkFollowUpFinished();
}

// ---- the relinked links the window reported ------------------------------------------------

void Page1Relinks::applyRelinkResults(QSet<QUuid> relinkedIds, QHash<QUuid, QString> newTargets,
                                        std::function<void()> completion)
{
    if (!m_shownLibrary.selectedLibrary() || relinkedIds.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    const CancellationToken task;
    replaceTask(m_refreshRelinkTask, task);
    runRelinkResults(task, std::move(relinkedIds), std::move(newTargets), std::move(completion),
                     *m_shownLibrary.selectedLibrary()); // detached; its token is m_refreshRelinkTask
}

QCoro::Task<> Page1Relinks::runRelinkResults(CancellationToken task, QSet<QUuid> relinkedIds,
                                               QHash<QUuid, QString> newTargets, std::function<void()> completion,
                                               FCPLibraryInfo library)
{
    QPointer<Page1Relinks> self(this);
    const QString path = library.url;
    QList<FCPMediaFile> relinked;
    for (const FCPMediaFile &link : std::as_const(m_shownLibrary.symlinkedFiles())) {
        if (relinkedIds.contains(link.id))
            relinked.append(link);
    }
    if (relinked.isEmpty()) {
        markRelinkedLinksResolved(relinkedIds, path, completion);
        emit relinkFollowUpFinished();
        co_return;
    }
    // The originals are read when the record is built, not now: an
    // externalize follow-up running meanwhile may move some of them to the links.
    QFuture<SymlinkEnrichmentResult> resolving = resolveOnPool(relinked, path);
    const SymlinkEnrichmentResult resolved = co_await resolving;
    if (!self || task.isCancelled())
        co_return;
    QFuture<QDateTime> reading =
        QtConcurrent::run(&self->m_services.utilityPool, [path] { return fileContentModificationDate(path); });
    const QDateTime modified = co_await reading;
    if (!self || task.isCancelled())
        co_return;
    const RelinkMerge merge = self->mergeRelinkedLinks(resolved.hydratedFiles, resolved.resolution.stateById,
                                                       resolved.resolution.unmountedVolumeNames, relinkedIds,
                                                       self->m_shownLibrary.originalFiles(), path, library, modified);

    // Saved: its follow-up runs to its end whatever comes; a later report
    // redoes it after.
    QStringList targets;
    for (auto it = newTargets.cbegin(); it != newTargets.cend(); ++it) {
        const auto link = std::find_if(relinked.cbegin(), relinked.cend(),
                                       [&](const FCPMediaFile &file) { return file.id == it.key(); });
        targets.append(resolveSymlinkDestinationPath(it.value(), link != relinked.cend() ? std::optional(link->url)
                                                                                         : std::nullopt));
    }
    LibraryRecordFollowUp *followUp = &self->m_services.recordFollowUp;
    co_await followUp->follow(path, merge.cachedData, merge.old, targets);
    if (!self || task.isCancelled())
        co_return;
    self->m_services.page3Snapshots.removeSnapshot(path);
    self->m_services.relinkSnapshots.removeSnapshot(path);
    if (completion)
        completion();
    emit self->relinkFollowUpFinished();
}

void Page1Relinks::markRelinkedLinksResolved(const QSet<QUuid> &relinkedIds, const QString &libraryURL,
                                               const std::function<void()> &completion)
{
    QSet<QUuid> broken = m_linkMarks.brokenSymlinkIds();
    QSet<QUuid> unmounted = m_linkMarks.unmountedVolumeSymlinkIds();
    QHash<QUuid, QString> names = m_linkMarks.unmountedVolumeNames();
    for (const QUuid &id : relinkedIds) {
        broken.remove(id);
        unmounted.remove(id);
        names.remove(id);
    }
    m_linkMarks.publishLinkMarks(std::move(broken), std::move(unmounted), std::move(names));
    if (std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(libraryURL)) {
        record->version = StoredLibraryData::kCurrentVersion;
        record->validSymlinkCount = m_linkMarks.validSymlinkCount();
        record->brokenSymlinkIds = page1::uuidTexts(m_linkMarks.brokenSymlinkIds());
        record->unmountedVolumeSymlinkIds = page1::uuidTexts(m_linkMarks.unmountedVolumeSymlinkIds());
        record->unmountedVolumeNames = page1::uuidKeyed(m_linkMarks.unmountedVolumeNames());
        announceLibraryRecord(libraryURL, *record);
    }
    if (completion)
        completion();
}

Page1Relinks::RelinkMerge Page1Relinks::mergeRelinkedLinks(
    const QList<FCPMediaFile> &hydratedFiles, const QHash<QUuid, LinkResolutionState> &stateById,
    const QHash<QUuid, QString> &unmountedNames, const QSet<QUuid> &relinkedIds,
    const QList<FCPMediaFile> &originalFiles, const QString &libraryURL, const FCPLibraryInfo &library,
    const QDateTime &libraryModificationDate)
{
    QHash<QUuid, FCPMediaFile> byId;
    for (const FCPMediaFile &file : hydratedFiles)
        byId.insert(file.id, file);
    QList<FCPMediaFile> links = m_shownLibrary.symlinkedFiles();
    for (FCPMediaFile &link : links) {
        if (const auto it = byId.constFind(link.id); it != byId.cend())
            link = *it;
    }
    m_shownLibrary.applySymlinkedFiles(links);

    QSet<QUuid> broken = m_linkMarks.brokenSymlinkIds();
    QSet<QUuid> unmounted = m_linkMarks.unmountedVolumeSymlinkIds();
    QHash<QUuid, QString> names = m_linkMarks.unmountedVolumeNames();
    for (const QUuid &id : relinkedIds) {
        broken.remove(id);
        unmounted.remove(id);
        names.remove(id);
    }
    broken.unite(LibrarySymlinkResolution::brokenLinkIds(stateById));
    unmounted.unite(LibrarySymlinkResolution::unmountedLinkIds(stateById));
    names.insert(unmountedNames);
    m_linkMarks.publishLinkMarks(broken, unmounted, names);

    const std::optional<StoredLibraryData> old = m_services.libraryStore.libraryData(libraryURL);
    const StoredLibraryData record =
        linkFollowUpRecord(old, library, libraryModificationDate, m_services.clock.now(), originalFiles, links,
                           stateById, broken, unmounted, names);
    announceLibraryRecord(libraryURL, record);
    return RelinkMerge{record, old, broken, links};
}

// ---- externalized originals ----------------------------------------------------------------

namespace {

// The record that names the links is not written here: the next start reads
// the library again from what the journals name.
void leaveForRecovery(const QList<std::shared_ptr<FileOperationJournal>> &journals)
{
    for (const std::shared_ptr<FileOperationJournal> &journal : journals)
        journal->leaveForRecovery();
}

} // namespace

void Page1Relinks::applyExternalizedFiles(QHash<QUuid, QString> newTargets, QSet<QUuid> externalizedIds,
                                          std::function<void()> completion,
                                          QList<std::shared_ptr<FileOperationJournal>> journals)
{
    if (!m_shownLibrary.selectedLibrary() || externalizedIds.isEmpty()) {
        leaveForRecovery(journals);
        if (completion)
            completion();
        return;
    }
    const QString url = m_shownLibrary.selectedLibrary()->url;
    const FCPLibraryInfo library = *m_shownLibrary.selectedLibrary();
    QMetaObject::invokeMethod(
        this,
        [this, externalizedIds, newTargets, completion, url, library, journals] {
            applyExternalizedOriginals(externalizedIds, newTargets, completion, url, library, journals); // detached
        },
        Qt::QueuedConnection);
}

QCoro::Task<> Page1Relinks::applyExternalizedOriginals(QSet<QUuid> externalizedIds, QHash<QUuid, QString> newTargets,
                                                         std::function<void()> completion, QString libraryURL,
                                                         FCPLibraryInfo library,
                                                         QList<std::shared_ptr<FileOperationJournal>> journals)
{
    QPointer<Page1Relinks> self(this);
    QList<FCPMediaFile> moved;
    for (const FCPMediaFile &file : std::as_const(m_shownLibrary.originalFiles())) {
        if (externalizedIds.contains(file.id))
            moved.append(file);
    }
    if (moved.isEmpty()) {
        leaveForRecovery(journals);
        if (completion)
            completion();
        co_return;
    }
    QList<FCPMediaFile> entries;
    entries.reserve(moved.size());
    for (const FCPMediaFile &original : std::as_const(moved)) {
        FCPMediaFile link;
        link.id = original.id;
        link.url = original.url;
        link.name = original.name;
        link.size = original.size;
        link.sizeBytes = original.sizeBytes;
        link.mediaType = original.mediaType;
        link.modificationDate = original.modificationDate;
        link.isSymlink = true;
        if (const auto it = newTargets.constFind(original.id); it != newTargets.cend())
            link.symlinkTarget = *it;
        entries.append(link);
    }
    QFuture<SymlinkEnrichmentResult> resolving = resolveOnPool(entries, libraryURL);
    const SymlinkEnrichmentResult resolved = co_await resolving;
    if (!self) {
        leaveForRecovery(journals);
        co_return;
    }
    // From here on it runs to its end: its task is not kept.
    QList<FCPMediaFile> originals;
    for (const FCPMediaFile &file : std::as_const(self->m_shownLibrary.originalFiles())) {
        if (!externalizedIds.contains(file.id))
            originals.append(file);
    }
    self->m_shownLibrary.applyOriginalFiles(originals);
    // A page repainted from a record written meanwhile may list the file as
    // a link already: it is listed once, as the link just classified.
    QList<FCPMediaFile> links;
    links.reserve(self->m_shownLibrary.symlinkedFiles().size() + resolved.hydratedFiles.size());
    for (const FCPMediaFile &link : std::as_const(self->m_shownLibrary.symlinkedFiles())) {
        if (!externalizedIds.contains(link.id))
            links.append(link);
    }
    self->m_shownLibrary.applySymlinkedFiles(links + resolved.hydratedFiles);
    const QHash<QUuid, LinkResolutionState> &states = resolved.resolution.stateById;
    QSet<QUuid> broken = self->m_linkMarks.brokenSymlinkIds();
    QSet<QUuid> unmounted = self->m_linkMarks.unmountedVolumeSymlinkIds();
    QHash<QUuid, QString> names = self->m_linkMarks.unmountedVolumeNames();
    broken.unite(LibrarySymlinkResolution::brokenLinkIds(states));
    unmounted.unite(LibrarySymlinkResolution::unmountedLinkIds(states));
    names.insert(resolved.resolution.unmountedVolumeNames);
    self->m_linkMarks.publishLinkMarks(broken, unmounted, names);
    if (completion)
        completion();

    QFuture<QDateTime> reading = QtConcurrent::run(&self->m_services.utilityPool,
                                                   [libraryURL] { return fileContentModificationDate(libraryURL); });
    const QDateTime modified = co_await reading;
    if (!self) {
        leaveForRecovery(journals);
        co_return;
    }
    const std::optional<StoredLibraryData> old = self->m_services.libraryStore.libraryData(libraryURL);
    const StoredLibraryData record =
        linkFollowUpRecord(old, library, modified, self->m_services.clock.now(), self->m_shownLibrary.originalFiles(),
                           self->m_shownLibrary.symlinkedFiles(), states, self->m_linkMarks.brokenSymlinkIds(),
                           self->m_linkMarks.unmountedVolumeSymlinkIds(), self->m_linkMarks.unmountedVolumeNames());
    self->announceLibraryRecord(libraryURL, record);
    // The record names the links: once it is on the disk, the journals go.
    FCPLibraryStorageManager *store = &self->m_services.libraryStore;
    co_await store->flushPendingPersist();
    for (const std::shared_ptr<FileOperationJournal> &journal : std::as_const(journals))
        journal->close();
    if (!self)
        co_return;

    FileDuplicationTracker *tracker = &self->m_services.duplicates;
    LibraryRecordFollowUp *followUp = &self->m_services.recordFollowUp;
    co_await followUp->follow(libraryURL, record, old, targetsOf(resolved.hydratedFiles));
    if (!self)
        co_return;

    QList<FileDuplicationTracker::LocationRemoval> oldPlaces;
    for (const FCPMediaFile &original : std::as_const(moved))
        oldPlaces.append({original.name, original.sizeBytes, QDir::cleanPath(original.url)});
    co_await tracker->removeLocations(oldPlaces);
    QList<FileDuplicationTracker::IdentifiedLocation> newPlaces;
    for (const FCPMediaFile &link : resolved.hydratedFiles) {
        const std::optional<QString> target = absoluteTarget(link);
        if (!target)
            continue;
        if (std::optional<FileLocation> location = FileLocation::fromURL(*target))
            newPlaces.append({FileIdentity{link.name, link.sizeBytes}, *location});
    }
    if (!newPlaces.isEmpty())
        co_await tracker->recordLocations(newPlaces);
    if (!self)
        co_return;
    self->m_services.page3Snapshots.removeSnapshot(libraryURL);
    self->m_services.relinkSnapshots.removeSnapshot(libraryURL);
    emit self->relinkFollowUpFinished();
}

} // namespace rc
