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

std::optional<Page1Relinks::LinkBase> Page1Relinks::linkBaseOf(const QString &libraryURL) const
{
    if (m_shownLibrary.selectedLibraryPath() == libraryURL && m_shownLibrary.lastHandledLibraryPath() == libraryURL)
        return LinkBase{true,
                        m_shownLibrary.originalFiles(),
                        m_shownLibrary.symlinkedFiles(),
                        m_linkMarks.brokenSymlinkIds(),
                        m_linkMarks.unmountedVolumeSymlinkIds(),
                        m_linkMarks.unmountedVolumeNames()};
    const std::optional<StoredLibraryData> stored = m_services.libraryStore.libraryData(libraryURL);
    if (!stored)
        return std::nullopt;
    return LinkBase{false,
                    stored->originalFiles.value_or(QList<FCPMediaFile>()),
                    stored->symbolicLinkFiles.value_or(QList<FCPMediaFile>()),
                    page1::uuidsOf(stored->brokenSymlinkIds.value_or(QSet<QString>())),
                    page1::uuidsOf(stored->unmountedVolumeSymlinkIds.value_or(QSet<QString>())),
                    page1::uuidKeysOf(stored->unmountedVolumeNames.value_or(QHash<QString, QString>()))};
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
    if (const std::optional<LinkBase> now = self->linkBaseOf(path); now && now->shown) {
        self->m_shownLibrary.applySymlinkedFiles(resolved.hydratedFiles);
        self->m_linkMarks.publishLinkMarks(LibrarySymlinkResolution::brokenLinkIds(states),
                                           LibrarySymlinkResolution::unmountedLinkIds(states),
                                           resolved.resolution.unmountedVolumeNames);
    }
    QFuture<QDateTime> reading =
        QtConcurrent::run(&self->m_services.utilityPool, [path] { return fileContentModificationDate(path); });
    const QDateTime modified = co_await reading;
    if (!self || task.isCancelled())
        co_return;
    const std::optional<LinkBase> base = self->linkBaseOf(path);
    if (!base) { // neither shown nor stored any more: nothing to write
        emit self->relinkFollowUpFinished();
        co_return;
    }
    // Every link was classified just now: off the page, those marks stand.
    const QSet<QUuid> broken = base->shown ? base->broken : LibrarySymlinkResolution::brokenLinkIds(states);
    const QSet<QUuid> unmounted = base->shown ? base->unmounted : LibrarySymlinkResolution::unmountedLinkIds(states);
    const QHash<QUuid, QString> names = base->shown ? base->names : resolved.resolution.unmountedVolumeNames;
    const std::optional<StoredLibraryData> old = self->m_services.libraryStore.libraryData(path);
    const StoredLibraryData record = linkFollowUpRecord(old, library, modified, self->m_services.clock.now(),
                                                        base->originals, resolved.hydratedFiles, states, broken,
                                                        unmounted, names);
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
    const std::optional<RelinkMerge> merge =
        self->mergeRelinkedLinks(resolved.hydratedFiles, resolved.resolution.stateById,
                                 resolved.resolution.unmountedVolumeNames, relinkedIds, path, library, modified);
    if (!merge) { // neither shown nor stored any more: nothing to write
        if (completion)
            completion();
        emit self->relinkFollowUpFinished();
        co_return;
    }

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
    co_await followUp->follow(path, merge->cachedData, merge->old, targets);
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

std::optional<Page1Relinks::RelinkMerge> Page1Relinks::mergeRelinkedLinks(
    const QList<FCPMediaFile> &hydratedFiles, const QHash<QUuid, LinkResolutionState> &stateById,
    const QHash<QUuid, QString> &unmountedNames, const QSet<QUuid> &relinkedIds, const QString &libraryURL,
    const FCPLibraryInfo &library, const QDateTime &libraryModificationDate)
{
    std::optional<LinkBase> base = linkBaseOf(libraryURL);
    if (!base)
        return std::nullopt;
    QHash<QUuid, FCPMediaFile> byId;
    for (const FCPMediaFile &file : hydratedFiles)
        byId.insert(file.id, file);
    QList<FCPMediaFile> links = base->links;
    for (FCPMediaFile &link : links) {
        if (const auto it = byId.constFind(link.id); it != byId.cend())
            link = *it;
    }

    QSet<QUuid> broken = base->broken;
    QSet<QUuid> unmounted = base->unmounted;
    QHash<QUuid, QString> names = base->names;
    for (const QUuid &id : relinkedIds) {
        broken.remove(id);
        unmounted.remove(id);
        names.remove(id);
    }
    broken.unite(LibrarySymlinkResolution::brokenLinkIds(stateById));
    unmounted.unite(LibrarySymlinkResolution::unmountedLinkIds(stateById));
    names.insert(unmountedNames);
    if (base->shown) {
        m_shownLibrary.applySymlinkedFiles(links);
        m_linkMarks.publishLinkMarks(broken, unmounted, names);
    }

    const std::optional<StoredLibraryData> old = m_services.libraryStore.libraryData(libraryURL);
    const StoredLibraryData record =
        linkFollowUpRecord(old, library, libraryModificationDate, m_services.clock.now(), base->originals, links,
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

Page1Relinks::LinkBase Page1Relinks::withExternalized(LinkBase base, const QSet<QUuid> &externalizedIds,
                                                     const SymlinkEnrichmentResult &resolved)
{
    base.originals.removeIf([&](const FCPMediaFile &file) { return externalizedIds.contains(file.id); });
    // A page repainted from a record written meanwhile may list the file as
    // a link already: it is listed once, as the link just classified.
    base.links.removeIf([&](const FCPMediaFile &link) { return externalizedIds.contains(link.id); });
    base.links.append(resolved.hydratedFiles);
    const QHash<QUuid, LinkResolutionState> &states = resolved.resolution.stateById;
    base.broken.unite(LibrarySymlinkResolution::brokenLinkIds(states));
    base.unmounted.unite(LibrarySymlinkResolution::unmountedLinkIds(states));
    base.names.insert(resolved.resolution.unmountedVolumeNames);
    return base;
}

QCoro::Task<> Page1Relinks::applyExternalizedOriginals(QSet<QUuid> externalizedIds, QHash<QUuid, QString> newTargets,
                                                         std::function<void()> completion, QString libraryURL,
                                                         FCPLibraryInfo library,
                                                         QList<std::shared_ptr<FileOperationJournal>> journals)
{
    QPointer<Page1Relinks> self(this);
    QList<FCPMediaFile> moved;
    if (const std::optional<LinkBase> start = linkBaseOf(libraryURL)) {
        for (const FCPMediaFile &file : start->originals) {
            if (externalizedIds.contains(file.id))
                moved.append(file);
        }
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
    if (const std::optional<LinkBase> now = self->linkBaseOf(libraryURL); now && now->shown) {
        const LinkBase changed = withExternalized(*now, externalizedIds, resolved);
        self->m_shownLibrary.applyOriginalFiles(changed.originals);
        self->m_shownLibrary.applySymlinkedFiles(changed.links);
        self->m_linkMarks.publishLinkMarks(changed.broken, changed.unmounted, changed.names);
    }
    if (completion)
        completion();

    QFuture<QDateTime> reading = QtConcurrent::run(&self->m_services.utilityPool,
                                                   [libraryURL] { return fileContentModificationDate(libraryURL); });
    const QDateTime modified = co_await reading;
    if (!self) {
        leaveForRecovery(journals);
        co_return;
    }
    const std::optional<LinkBase> base = self->linkBaseOf(libraryURL);
    if (!base) {
        leaveForRecovery(journals);
        co_return;
    }
    const LinkBase changed = withExternalized(*base, externalizedIds, resolved);
    const std::optional<StoredLibraryData> old = self->m_services.libraryStore.libraryData(libraryURL);
    const StoredLibraryData record =
        linkFollowUpRecord(old, library, modified, self->m_services.clock.now(), changed.originals, changed.links,
                           resolved.resolution.stateById, changed.broken, changed.unmounted, changed.names);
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
