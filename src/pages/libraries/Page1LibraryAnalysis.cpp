#include "pages/libraries/Page1LibraryAnalysis.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "library/FCPLibraryAnalyzer.h"
#include "library/FCPLibraryLinks.h"
#include "library/FCPMissingReferences.h"
#include "pages/libraries/LinkFollowUpRecord.h"
#include "pages/libraries/Page1RecordTexts.h"
#include "pages/libraries/FileContentModificationDate.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1RecordAnnouncements.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/LibraryEventBus.h"
#include "usage/DuplicationKeys.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/LibraryRecordFollowUp.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

QSet<QString> linkTargetPaths(const QList<FCPMediaFile> &links)
{
    QSet<QString> targets;
    for (const FCPMediaFile &link : links) {
        if (std::optional<QString> target = resolvedLinkTarget(link))
            targets.insert(*target);
    }
    return targets;
}

Page1LibraryAnalysis::Page1LibraryAnalysis(Services services) : m_services(std::move(services))
{
    m_utilityPool.setMaxThreadCount(2);
    m_utilityPool.setThreadPriority(QThread::LowPriority);
}

Page1LibraryAnalysis::~Page1LibraryAnalysis()
{
    m_utilityPool.waitForDone();
}

bool Page1LibraryAnalysis::isFresh(const QDateTime &stored, const QDateTime &current)
{
    // An unreadable date is the distant past: it matches only a stored
    // distant past.
    if (!stored.isValid() || !current.isValid())
        return stored.isValid() == current.isValid();
    return std::abs(stored.secsTo(current)) < kFreshnessSeconds;
}

LinkResolutionResult Page1LibraryAnalysis::mergedResolution(const LinkResolutionResult &links,
                                                            const LinkResolutionResult &missing)
{
    LinkResolutionResult merged = links;
    for (auto it = missing.stateById.cbegin(); it != missing.stateById.cend(); ++it)
        merged.stateById.insert(it.key(), it.value());
    for (auto it = missing.unmountedVolumeNames.cbegin(); it != missing.unmountedVolumeNames.cend(); ++it)
        merged.unmountedVolumeNames.insert(it.key(), it.value());
    merged.validCount = links.validCount + missing.validCount;
    return merged;
}

StoredLibraryData Page1LibraryAnalysis::fullAnalysisRecord(const FCPLibraryAnalysisResult &result,
                                                           const QList<FCPMediaFile> &mergedSymlinks,
                                                           const LinkResolutionResult &resolution,
                                                           const QDateTime &modified, const QDateTime &now)
{
    const QSet<QUuid> broken = LibrarySymlinkResolution::brokenLinkIds(resolution.stateById);
    const QSet<QUuid> unmounted = LibrarySymlinkResolution::unmountedLinkIds(resolution.stateById);
    StoredLibraryData record = linkFollowUpRecord(
        std::nullopt, result.info, modified, now, result.originalFiles, mergedSymlinks, resolution.stateById,
        broken, unmounted, resolution.unmountedVolumeNames);
    record.validSymlinkCount = resolution.validCount;
    return record;
}

QCoro::Task<std::optional<LibraryAnalysisOutcome>> Page1LibraryAnalysis::analyzeAndEnrichLibrary(
    QString libraryURL, bool forceFull, std::function<void(double)> progress, CancellationToken cancel)
{
    const auto report = [&progress](double fraction) {
        if (progress)
            progress(fraction);
    };
    // The services outlive the analysis, which may go (the process ends)
    // while this waits: nothing of it is reached after a wait but through
    // these, and its pool only while `alive` says it is there.
    const std::weak_ptr<int> alive = m_alive;
    const Services services = m_services;
    QPointer<Page1Enrichment> queue = m_queue;
    FCPLibraryStorageManager *store = &services.libraryStore;
    CrossAnalysisService *cross = &services.crossAnalysis;
    QThreadPool *utility = &m_utilityPool;
    QThreadPool *pool = QThreadPool::globalInstance();

    if (!forceFull) {
        if (const std::optional<StoredLibraryData> stored = store->libraryData(libraryURL)) {
            QFuture<QDateTime> reading = QtConcurrent::run(
                utility, [libraryURL] { return fileContentModificationDate(libraryURL); });
            const QDateTime current = co_await reading;
            if (isFresh(stored->libraryModificationDate, current)) {
                LibraryAnalysisOutcome outcome{*stored, {}};
                outcome.result.info = stored->info;
                outcome.result.originalFiles = stored->originalFiles.value_or(QList<FCPMediaFile>());
                outcome.result.symbolicLinkFiles = stored->symbolicLinkFiles.value_or(QList<FCPMediaFile>());
                outcome.result.validSymlinkCount = stored->validSymlinkCount;
                co_await cross->updateIndex(libraryURL, *stored);
                report(1.0);
                co_return outcome;
            }
        }
    }

    QFuture<std::optional<FCPLibraryAnalysisResult>> analysing =
        QtConcurrent::run(pool, [libraryURL] { return FCPLibraryAnalyzer::analyze(libraryURL, false); });
    const std::optional<FCPLibraryAnalysisResult> analysed = co_await analysing;
    if (!analysed || cancel.isCancelled() || alive.expired())
        co_return std::nullopt;
    report(0.35);

    const QList<FCPMediaFile> links = analysed->symbolicLinkFiles;
    QFuture<SymlinkEnrichmentResult> resolving = QtConcurrent::run(pool, [links, libraryURL] {
        return LibrarySymlinkResolution::resolveLibrarySymlinks(links, libraryURL, false, kLinkChunks);
    });
    QFuture<FCPMissingReferenceParser::MissingReferences> searching =
        QtConcurrent::run(pool, [libraryURL] { return FCPMissingReferenceParser::findMissingReferences(libraryURL); });
    const SymlinkEnrichmentResult resolved = co_await resolving;
    const FCPMissingReferenceParser::MissingReferences missing = co_await searching;
    if (!missing.isComplete()) {
        // The record is still written: what the readable events miss is
        // known, and the next analysis reads the others again.
        logLine(QStringLiteral("⚠️ [Page1] 누락 참조 일부 미확인: ") + QFileInfo(libraryURL).fileName() + u' '
                + QString::number(missing.failedDatabases.size()));
    }
    if (cancel.isCancelled() || alive.expired())
        co_return std::nullopt;

    const QList<FCPMediaFile> merged = FCPLibraryAnalyzer::reconcileFileIdentities(resolved.hydratedFiles, missing.files);
    const QList<FCPMediaFile> mergedSymlinks = LibrarySymlinkResolution::hydrateSymlinkSizesFromCache(merged);
    LinkResolutionResult finalResolution = resolved.resolution;
    if (!missing.files.isEmpty()) {
        const QList<FCPMediaFile> references = missing.files;
        QFuture<SymlinkEnrichmentResult> second = QtConcurrent::run(pool, [references, libraryURL] {
            return LibrarySymlinkResolution::resolveLibrarySymlinks(references, libraryURL, false, kLinkChunks);
        });
        const SymlinkEnrichmentResult resolvedMissing = co_await second;
        finalResolution = mergedResolution(resolved.resolution, resolvedMissing.resolution);
    }
    report(0.75);
    if (alive.expired())
        co_return std::nullopt;

    QFuture<QDateTime> dating = QtConcurrent::run(
        utility, [libraryURL] { return fileContentModificationDate(libraryURL); });
    const QDateTime modified = co_await dating;

    // From here on the record is saved, announced, indexed and queued even
    // when the caller has gone: the bundle walk's result is not thrown away.
    const StoredLibraryData record =
        fullAnalysisRecord(*analysed, mergedSymlinks, finalResolution, modified, services.clock.now());
    const std::optional<StoredLibraryData> previous = store->libraryData(libraryURL);
    announceStoredRecord(*store, services.dirtyQueue, services.eventBus, libraryURL, record);
    report(0.9);
    co_await services.recordFollowUp.follow(libraryURL, record, previous);
    report(0.97);
    if (queue)
        queue->pendingEnrichments.append(DeferredEnrichment{libraryURL, *analysed, mergedSymlinks, finalResolution});

    LibraryAnalysisOutcome outcome{record, {}};
    outcome.result.info = analysed->info;
    outcome.result.originalFiles = analysed->originalFiles;
    outcome.result.symbolicLinkFiles = mergedSymlinks;
    outcome.result.validSymlinkCount = finalResolution.validCount;
    outcome.result.reclassifiedStaleIdentities = analysed->reclassifiedStaleIdentities;
    outcome.result.originalMediaSizeBytes = analysed->originalMediaSizeBytes;
    co_return outcome;
}

// ---- the second stage ----------------------------------------------------------------------

QCoro::Task<> Page1LibraryAnalysis::drainPendingEnrichments()
{
    const std::weak_ptr<int> alive = m_alive;
    QPointer<Page1Enrichment> queue = m_queue;
    if (!queue || queue->isDrainingEnrichments)
        co_return; // a running drain also takes what was just queued
    queue->isDrainingEnrichments = true;
    while (queue && !alive.expired() && !queue->pendingEnrichments.isEmpty()) {
        const QList<DeferredEnrichment> batch = std::exchange(queue->pendingEnrichments, {});
        queue->pendingPruneIdentities.clear();
        // Room for every identity the pass may register, made once: a set
        // growing by tens of thousands would rehash, and hash every identity
        // again, several times on the main thread.
        qsizetype files = 0;
        for (const DeferredEnrichment &enrichment : batch)
            files += enrichment.analysisResult.originalFiles.size() + enrichment.mergedSymlinks.size();
        queue->pendingPruneIdentities.reserve(files);
        queue->pendingRefreshFolderIds.clear();
        // The enrichments are applied one after the other; the next one's
        // candidates are located, and what the rest of its second half
        // reads of it alone is made, on the pool meanwhile (a read of the
        // file system and pure work), so the pass does not wait for them in
        // turn.
        std::optional<Ahead> next;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!queue || alive.expired())
                break;
            Ahead current =
                next ? *next : Ahead{locateCandidates(batch.at(i)), queue->prepareEnrichmentPrework(batch.at(i))};
            next.reset();
            if (i + 1 < batch.size())
                next = Ahead{locateCandidates(batch.at(i + 1)), queue->prepareEnrichmentPrework(batch.at(i + 1))};
            DeferredEnrichment item = batch.at(i);
            co_await applyDeferredEnrichment(std::move(item), std::move(current.located), std::move(current.prework));
        }
        if (!queue || alive.expired())
            break;
        co_await completeDrainPass();
    }
    if (queue)
        queue->isDrainingEnrichments = false;
}

QFuture<Page1LibraryAnalysis::Located> Page1LibraryAnalysis::locateCandidates(
    const DeferredEnrichment &enrichment) const
{
    QList<Page1Enrichment::DuplicationCandidate> candidates;
    const QList<FCPMediaFile> files = enrichment.analysisResult.originalFiles + enrichment.mergedSymlinks;
    candidates.reserve(files.size());
    for (const FCPMediaFile &file : files)
        candidates.append({file.url, file.isSymlink, file.name, file.sizeBytes});
    const QDateTime now = m_services.clock.now();
    return QtConcurrent::run(QThreadPool::globalInstance(), [candidates, now] {
        Located located{Page1Enrichment::locateDuplicationCandidates(candidates, now), {}};
        located.recorded.reserve(located.pairs.size());
        for (const auto &[identity, location] : std::as_const(located.pairs))
            located.recorded.append({identity, location,
                                     isInBundleLocation(location.absolutePath) ? QString()
                                                                               : FileDuplicationTracker::identityKey(identity)});
        return located;
    });
}

QCoro::Task<> Page1LibraryAnalysis::applyDeferredEnrichment(
    DeferredEnrichment enrichment, QFuture<Located> locating,
    std::optional<QFuture<Page1Enrichment::EnrichmentPrework>> prework)
{
    const std::weak_ptr<int> alive = m_alive;
    FileDuplicationTracker *tracker = &m_services.duplicates;
    QPointer<Page1Enrichment> queue = m_queue;
    const Located located = co_await locating;
    const QList<std::pair<FileIdentity, FileLocation>> &pairs = located.pairs;
    if (pairs.isEmpty() || alive.expired() || !queue)
        co_return;
    const QList<FileIdentity> stale = enrichment.analysisResult.reclassifiedStaleIdentities;
    if (!stale.isEmpty())
        co_await tracker->removeIdentities(stale);
    co_await tracker->recordLocations(located.recorded);
    if (!queue)
        co_return;
    co_await queue->finishDeferredEnrichment(std::move(enrichment), pairs, std::move(prework));
}

QCoro::Task<> Page1LibraryAnalysis::completeDrainPass()
{
    const std::weak_ptr<int> alive = m_alive;
    QPointer<Page1Enrichment> queue = m_queue;
    m_services.metadataCache.flush();
    m_services.duplicates.flushNow();
    const QSet<FileIdentity> identities = std::exchange(queue->pendingPruneIdentities, {});
    co_await queue->pruneStaleLocations(identities);
    if (!queue || alive.expired())
        co_return;
    const QList<QUuid> folders = std::exchange(queue->pendingRefreshFolderIds, {}).values();
    if (!m_services.refreshMediaFolder)
        co_return;
    std::function<QCoro::Task<>(QUuid)> refresh = m_services.refreshMediaFolder;
    for (const QUuid &folder : folders) {
        QUuid id = folder;
        co_await refresh(id);
    }
}

} // namespace rc
