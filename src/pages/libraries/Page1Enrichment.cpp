// The second stage of a library's analysis on page 1: the drain of the
// deferred enrichments, the second half of each, and the prune of stale
// locations after a pass.
#include "pages/libraries/Page1Enrichment.h"

#include "core/Localizable.h"
#include "core/ParallelMap.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "crossindex/FileDuplicationView.h"
#include "fileops/SymlinkSizeLoader.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "pages/libraries/StaleLocationPrune.h"
#include "relink/AutoRelinkPreprocessSnapshot.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <vector>

namespace rc {

Page1Enrichment::Page1Enrichment(Services services, QThreadPool &utilityPool, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_utilityPool(utilityPool)
{
}

void Page1Enrichment::startEnrichmentDrain()
{
    drainPendingEnrichments(); // detached; returns to the loop at its first wait
}

QCoro::Task<> Page1Enrichment::drainPendingEnrichments()
{
    if (m_services.pipeline)
        co_await m_services.pipeline->drainPendingEnrichments();
}

QList<std::pair<FileIdentity, FileLocation>> Page1Enrichment::locateDuplicationCandidates(
    const QList<DuplicationCandidate> &candidates, const QDateTime &now)
{
    const auto locate = [&now](const DuplicationCandidate &candidate) -> std::optional<std::pair<FileIdentity, FileLocation>> {
        QString path = candidate.url;
        if (candidate.isSymlink) {
            // The link's destination, kept in the volumes folder's own
            // spelling (never canonicalized into the mount folder); a
            // dangling link stays its own path.
            const QFileInfo link(candidate.url);
            const QString target = link.isSymLink() ? link.symLinkTarget() : QString();
            if (!target.isEmpty() && QFileInfo::exists(target))
                path = target;
        }
        path = standardizedPath(path);
        const std::optional<QString> volume = cachedVolumeName(path);
        if (!volume)
            return std::nullopt;
        return std::pair{FileIdentity{candidate.name, candidate.sizeBytes},
                         FileLocation{*volume, *volume, path, true, now, std::nullopt}};
    };
    // A library's links cost two file-system calls each: chunks of them run
    // side by side (the caller is already on a worker and takes part).
    constexpr qsizetype kChunk = 256;
    const qsizetype chunks = (candidates.size() + kChunk - 1) / kChunk;
    std::vector<QList<std::pair<FileIdentity, FileLocation>>> located(static_cast<size_t>(chunks));
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(candidates.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            if (std::optional<std::pair<FileIdentity, FileLocation>> pair = locate(candidates.at(i)))
                located[size_t(chunk)].append(std::move(*pair));
        }
    });
    QList<std::pair<FileIdentity, FileLocation>> pairs;
    pairs.reserve(candidates.size());
    for (const QList<std::pair<FileIdentity, FileLocation>> &chunk : located)
        pairs.append(chunk);
    return pairs;
}

QList<QUuid> Page1Enrichment::mediaFolderIdsContainingTargets(const QStringList &targets) const
{
    QList<QUuid> ids;
    if (!m_services.mediaFolders)
        return ids;
    for (const MediaFolder &folder : m_services.mediaFolders()) {
        if (!folder.resolvedURL || !folder.isAccessible)
            continue;
        const QString &root = *folder.resolvedURL;
        if (std::any_of(targets.cbegin(), targets.cend(),
                        [&](const QString &target) { return isSameOrInside(target, root); }))
            ids.append(folder.id);
    }
    return ids;
}

QHash<QString, QList<FileLocation>> Page1Enrichment::knownLocationsOf(const FileDuplicationTracker &tracker,
                                                                   const QList<FCPMediaFile> &files)
{
    QList<FileIdentityEntry> requests;
    requests.reserve(files.size());
    for (const FCPMediaFile &file : files)
        requests.append(FileIdentityEntry{file.id, FileIdentity{file.name, file.sizeBytes}, std::nullopt});
    if (requests.isEmpty())
        return {};
    return tracker.locationsForFiles(requests);
}

QHash<QString, FileExistenceState> Page1Enrichment::fileExistenceOf(const DeferredEnrichment &enrichment)
{
    // An original wins over a link target at the same path, an unmounted
    // link over a broken one.
    const QList<FCPMediaFile> &links = enrichment.mergedSymlinks;
    const QList<FCPMediaFile> &originals = enrichment.analysisResult.originalFiles;
    const QSet<QUuid> broken = LibrarySymlinkResolution::brokenLinkIds(enrichment.finalResolution.stateById);
    const QSet<QUuid> unmounted = LibrarySymlinkResolution::unmountedLinkIds(enrichment.finalResolution.stateById);
    QHash<QString, FileExistenceState> existence;
    existence.reserve(links.size() + originals.size());
    for (const FCPMediaFile &link : links) {
        const std::optional<QString> target = resolvedLinkTarget(link);
        if (!target)
            continue;
        const FileExistenceState state = unmounted.contains(link.id) ? FileExistenceState::unmounted
                                         : broken.contains(link.id)  ? FileExistenceState::missing
                                                                     : FileExistenceState::healthy;
        existence.insert(standardizedPath(*target), state);
    }
    for (const FCPMediaFile &original : originals)
        existence.insert(standardizedPath(original.url), FileExistenceState::healthy);
    return existence;
}

void Page1Enrichment::saveEnrichedRecord(const QString &libraryPath,
                                        const QHash<QString, QList<FileLocation>> &locations,
                                        const std::optional<QHash<QString, FileExistenceState>> &existence)
{
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(libraryPath);
    if (!record)
        return;
    record->version = StoredLibraryData::kCurrentVersion;
    if (!locations.isEmpty())
        record->locationsByFileId = locations;
    if (existence && !existence->isEmpty())
        record->fileExistenceMap = *existence;
    record->enrichmentVersion = kEnrichmentVersion;
    m_services.libraryStore.saveLibraryData(libraryPath, *record);
    markLibraryForSync(m_services.dirtyQueue, libraryPath);
}

QFuture<Page1Enrichment::EnrichmentPrework> Page1Enrichment::prepareEnrichmentPrework(
    const DeferredEnrichment &enrichment) const
{
    const QString unknownLabel = localized(QStringLiteral("unknown_event"));
    return QtConcurrent::run(QThreadPool::globalInstance(), [enrichment, unknownLabel] {
        const FCPLibraryAnalysisResult &result = enrichment.analysisResult;
        QStringList targets;
        for (const FCPMediaFile &link : enrichment.mergedSymlinks) {
            if (std::optional<QString> target = resolvedLinkTarget(link))
                targets.append(*target);
        }
        return EnrichmentPrework{fileExistenceOf(enrichment),
                                 makePage3PreprocessSnapshot(result.originalFiles, enrichment.mergedSymlinks,
                                                             result.info.events, result.info.name, unknownLabel),
                                 targets};
    });
}

QCoro::Task<> Page1Enrichment::finishDeferredEnrichment(DeferredEnrichment enrichment,
                                                       QList<std::pair<FileIdentity, FileLocation>> pairs,
                                                       std::optional<QFuture<EnrichmentPrework>> prework)
{
    QPointer<Page1Enrichment> self(this);
    const QString libraryPath = enrichment.libraryURL;
    const QList<FCPMediaFile> links = enrichment.mergedSymlinks;
    QFuture<EnrichmentPrework> preparing = prework ? *prework : prepareEnrichmentPrework(enrichment);

    // Step 7's relink snapshot, with the sizes loaded so far (above 0), is
    // built while step 2 looks: it reads the links and those sizes only.
    QHash<QUuid, qint64> sizes;
    const auto &loaded = m_services.sizeLoader.loadedSizes();
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        if (it->sizeBytes >= 1)
            sizes.insert(it.key(), it->sizeBytes);
    }
    QFuture<AutoRelinkPreprocessSnapshot> relink = QtConcurrent::run(
        QThreadPool::globalInstance(), [links, sizes] { return makePreprocessSnapshot(links, sizes); });
    // Step 2 on a worker: for a large library the tracker's lookups cost
    // tens of milliseconds, which the main thread would stall for (they hold
    // only the tracker's own lock). They read the tracker as the recording
    // just left it, so they are made now, not ahead. The record is saved
    // once with them and the existence map of step 5; the two saves the
    // steps describe end in the same record.
    const FileDuplicationTracker *tracker = &m_services.duplicates;
    QFuture<QHash<QString, QList<FileLocation>>> looking =
        QtConcurrent::run(QThreadPool::globalInstance(), [tracker, enrichment] {
            return knownLocationsOf(*tracker, enrichment.analysisResult.originalFiles + enrichment.mergedSymlinks);
        });
    const QHash<QString, QList<FileLocation>> known = co_await looking;
    const EnrichmentPrework prepared = co_await preparing;
    if (!self)
        co_return;

    // Step 3: the identities wait for the prune after the drain.
    for (const auto &[identity, location] : pairs)
        self->pendingPruneIdentities.insert(identity);

    // Step 4: media folders holding a link target are refreshed later. A
    // relative target is read against its link's folder.
    const QStringList &targets = prepared.targets;
    if (!targets.isEmpty()) {
        for (const QUuid &id : self->mediaFolderIdsContainingTargets(targets))
            self->pendingRefreshFolderIds.insert(id);
    }
    self->saveEnrichedRecord(libraryPath, known, prepared.existence);

    // Steps 6 and 7: page 3's snapshot (made ahead) and the relink snapshot.
    const AutoRelinkPreprocessSnapshot relinkSnapshot = co_await relink;
    if (!self)
        co_return;
    const Page3PreprocessSnapshot &page3Snapshot = prepared.page3;
    self->m_services.page3Snapshots.saveSnapshot(libraryPath, page3Snapshot);
    self->m_services.relinkSnapshots.saveSnapshot(libraryPath, relinkSnapshot);
}

QCoro::Task<> Page1Enrichment::pruneStaleLocations(QSet<FileIdentity> identities)
{
    if (identities.isEmpty())
        co_return;
    QPointer<Page1Enrichment> self(this);
    QFuture<QSet<QString>> listing = QtConcurrent::run(&m_utilityPool, &StaleLocationPrune::listMountedVolumeRoots);
    const QSet<QString> roots = co_await listing;
    if (!self)
        co_return;
    FileDuplicationTracker *tracker = &self->m_services.duplicates;
    QFuture<QList<StaleLocationPrune::LocationEntry>> collecting =
        QtConcurrent::run(&self->m_utilityPool, [identities, roots, tracker] {
            return StaleLocationPrune::collectLocationsOnMountedVolumes(identities, roots, *tracker);
        });
    const QList<StaleLocationPrune::LocationEntry> entries = co_await collecting;
    if (!self || entries.isEmpty())
        co_return;
    QFuture<QList<StaleLocationPrune::LocationEntry>> filtering = QtConcurrent::run(
        &self->m_utilityPool, [entries] { return StaleLocationPrune::filterMissingLocations(entries); });
    const QList<StaleLocationPrune::LocationEntry> missing = co_await filtering;
    if (!self || missing.isEmpty())
        co_return;
    QList<FileDuplicationTracker::LocationRemoval> removals;
    removals.reserve(missing.size());
    for (const StaleLocationPrune::LocationEntry &entry : missing)
        removals.append({entry.identity.name, entry.identity.sizeBytes, entry.location.absolutePath});
    co_await tracker->removeLocations(removals);
}

QCoro::Task<std::optional<StoredLibraryData>> Page1Enrichment::analyzeLibraryRecord(QString libraryURL)
{
    if (!m_services.pipeline)
        co_return std::nullopt;
    QPointer<Page1Enrichment> self(this);
    Page1LibraryPipeline *pipeline = m_services.pipeline;
    // Named, never temporaries: GCC 12 destroys a temporary handed to a
    // coroutine's by-value parameter twice.
    std::function<void(double)> noProgress;
    const CancellationToken never = CancellationToken::none();
    std::optional<LibraryAnalysisOutcome> outcome =
        co_await pipeline->analyzeAndEnrichLibrary(libraryURL, true, noProgress, never);
    // The files the transfer brought are registered by the drain, which no
    // other trigger would start for this library.
    if (self && outcome)
        self->startEnrichmentDrain();
    if (!outcome)
        co_return std::nullopt;
    co_return std::move(outcome->record);
}

} // namespace rc
