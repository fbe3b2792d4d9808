#include "relink/FixBrokenLoad.h"

#include "core/ParallelMap.h"
#include "core/StandardizedPath.h"
#include "core/PathNormalizer.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "library/FCPMissingReferences.h"
#include "metadata/MediaMetadataExtractor.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/MediaIndexCache.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"
#include "storage/GlobalFileMetadataCache.h"
#include "usage/DuplicationKeys.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rc {
namespace {

constexpr qsizetype kDurationBatch = 8;

std::optional<double> durationOf(const std::optional<MediaMetadata> &metadata)
{
    if (!metadata)
        return std::nullopt;
    if (const VideoMetadata *video = metadata->videoData(); video && video->duration() > 0)
        return video->duration();
    if (const AudioMetadata *audio = metadata->audioData(); audio && audio->duration() > 0)
        return audio->duration();
    return std::nullopt;
}

} // namespace

FixBrokenLoad::FixBrokenLoad(AutoRelinkViewModel &model) : m_model(model) {}

FixBrokenLoad::~FixBrokenLoad()
{
    for (std::optional<CancellationToken> *task : {&m_loadTask, &m_durationTask}) {
        if (*task)
            (*task)->cancel();
    }
}

int FixBrokenLoad::relinkWidth(int activeProcessors)
{
    return std::min(std::max(activeProcessors, 2), 8);
}

void FixBrokenLoad::loadBrokenFiles(const QList<FCPMediaFile> &files, const QSet<QUuid> &brokenIds,
                                    const QSet<QUuid> &unmountedIds)
{
    const AutoRelinkViewModel::Services &services = m_model.services();
    if (services.logEvent)
        services.logEvent(AnalyticsEvent::relinkSearchStarted,
                          {{QStringLiteral("broken_count"), int(brokenIds.size() + unmountedIds.size())}});
    m_model.publish(&AutoRelinkViewState::isSearching, true, AutoRelinkField::isSearching);
    if (m_loadTask)
        m_loadTask->cancel();
    if (m_durationTask)
        m_durationTask->cancel();
    const qint64 generation = ++m_generation;
    if (services.knownLocations)
        services.knownLocations->startInBundlePurgeOnce();
    const QSet<QUuid> ids = brokenIds + unmountedIds;
    QList<FCPMediaFile> broken;
    // The record knows what was broken when the library was analysed; a
    // link whose file was moved away since is found on disk, off this thread.
    QList<FCPMediaFile> toCheck;
    for (const FCPMediaFile &file : files) {
        if (ids.contains(file.id))
            broken.append(file);
        else if (file.isSymlink && file.symlinkTarget && !file.isMissingReference)
            toCheck.append(file);
    }
    if (broken.isEmpty() && toCheck.isEmpty()) {
        publishNoBrokenFiles();
        return;
    }
    QHash<QUuid, qint64> loaded;
    if (services.loadedSizes) {
        QList<QUuid> brokenIdsInOrder;
        for (const FCPMediaFile &file : std::as_const(broken))
            brokenIdsInOrder.append(file.id);
        loaded = services.loadedSizes(brokenIdsInOrder);
    }
    const QList<MediaFolder> folders = services.mediaFolders ? services.mediaFolders() : QList<MediaFolder>{};
    const quint64 revision = services.mediaFoldersRevision ? services.mediaFoldersRevision() : 0;
    m_loadTask = CancellationToken();
    runBrokenFilesLoad(broken, toCheck, loaded, folders, revision, unmountedIds, generation); // detached
}

void FixBrokenLoad::publishNoBrokenFiles()
{
    m_model.publishEntries({});
    m_model.publish(&AutoRelinkViewState::candidateDurations, QHash<QUuid, double>{},
                    AutoRelinkField::candidateDurations);
    m_model.publish(&AutoRelinkViewState::cachedFixBrokenVolumeBarItems, QList<VolumeBarItem>{},
                    AutoRelinkField::cachedFixBrokenVolumeBarItems);
    m_model.publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(),
                    AutoRelinkField::selectedRecoveryVolumeName);
    m_model.refreshAllFilesDistribution();
    m_model.publish(&AutoRelinkViewState::isSearching, false, AutoRelinkField::isSearching);
    m_loadTask.reset();
}

FixBrokenLoad::LinksOnDisk FixBrokenLoad::checkLinksOnDisk(const QList<FCPMediaFile> &links)
{
    // The one resolution of links that link status, the records and usage
    // use too: a drive mounted under another name ("Shuttle-1") leads a link
    // to its file, and a target of another kind is no healthy link.
    const LinkResolutionResult resolution =
        LibrarySymlinkResolution::resolveLibrarySymlinks(links, std::nullopt, false, 1).resolution;
    const QSet<QUuid> broken = LibrarySymlinkResolution::brokenLinkIds(resolution.stateById);
    LinksOnDisk found;
    found.unmounted = LibrarySymlinkResolution::unmountedLinkIds(resolution.stateById);
    for (const FCPMediaFile &file : links)
        if (broken.contains(file.id) || found.unmounted.contains(file.id))
            found.broken.append(file);
    return found;
}

qint64 FixBrokenLoad::resolveExpectedSize(const FCPMediaFile &file, const QHash<QUuid, qint64> &loadedSizes,
                                                const QSet<QString> &mountedRoots)
{
    if (file.sizeBytes >= 1)
        return file.sizeBytes;
    if (const qint64 loaded = loadedSizes.value(file.id, 0); loaded > 0)
        return loaded;
    if (!file.symlinkTarget)
        return file.sizeBytes;
    const QString target = resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
    if (const qint64 cached = cachedFileSize(target); cached > 0)
        return cached;
    if (isOnMountedVolume(target, mountedRoots)) {
        const QFileInfo info(target);
        if (info.exists())
            return info.size();
    }
    return file.sizeBytes;
}

QCoro::Task<> FixBrokenLoad::runBrokenFilesLoad(QList<FCPMediaFile> brokenFiles, QList<FCPMediaFile> toCheck,
                                                      QHash<QUuid, qint64> loadedSizes, QList<MediaFolder> folders,
                                                      quint64 revision, QSet<QUuid> unmountedIds, qint64 generation)
{
    QPointer<AutoRelinkViewModel> self(&m_model);
    auto pool = std::make_shared<QThreadPool>();

    // 0. The links broken now that the record does not know of yet.
    if (!toCheck.isEmpty()) {
        QFuture<LinksOnDisk> checking = QtConcurrent::run(&FixBrokenLoad::checkLinksOnDisk, toCheck);
        const LinksOnDisk found = co_await checking;
        if (!self || generation != m_generation)
            co_return;
        brokenFiles += found.broken;
        unmountedIds += found.unmounted;
        if (brokenFiles.isEmpty()) {
            publishNoBrokenFiles();
            co_return;
        }
    }

    // A. The size each lost file should have.
    pool->setMaxThreadCount(relinkWidth(m_model.processorCount()));
    QFuture<QSet<QString>> rootsA = QtConcurrent::run(&mountedVolumeRootPaths);
    const QSet<QString> mountedA = co_await rootsA;
    QFuture<QList<std::pair<QUuid, qint64>>> sizing = parallelMappedInBackground(
        brokenFiles,
        [loadedSizes, mountedA](const FCPMediaFile &file) {
            return std::pair<QUuid, qint64>(file.id, resolveExpectedSize(file, loadedSizes, mountedA));
        },
        pool.get());
    const QList<std::pair<QUuid, qint64>> sized = co_await sizing;
    QHash<QUuid, qint64> expectedSizes;
    for (const auto &[id, size] : sized)
        expectedSizes.insert(id, size);
    if (!self)
        co_return;

    // B. The shared media index of this registry state.
    const SharedMediaIndex index = co_await self->services().mediaIndex.index(folders, revision);
    if (!self)
        co_return;

    // C. Every place a file of this name and size was seen; one lookup per key.
    QHash<QString, QList<FileLocation>> knownLocations;
    for (const FCPMediaFile &file : std::as_const(brokenFiles)) {
        const qint64 size = expectedSizes.value(file.id, file.sizeBytes);
        QList<qint64> sizes;
        if (size > 0)
            sizes.append(size);
        sizes.append(0);
        for (qint64 keySize : sizes) {
            const QString key = duplicationIdentityKey(file.name, keySize);
            if (knownLocations.contains(key))
                continue;
            KnownLocationsSource *source = self->services().knownLocations;
            knownLocations.insert(key, source ? source->locationsFor(file.name, keySize) : QList<FileLocation>{});
        }
    }

    // D. The rows, at most the window's width at a time, back in input order.
    CandidateSearchInputs inputs;
    inputs.expectedSizes = expectedSizes;
    inputs.knownLocations = knownLocations;
    inputs.nameIndex = index.nameIndex;
    inputs.sizeTypeIndex = index.sizeTypeIndex;
    inputs.unmountedIds = unmountedIds;
    pool->setMaxThreadCount(relinkWidth(self->processorCount()));
    QFuture<QList<RelinkEntry>> searching = QtConcurrent::run([brokenFiles, inputs, pool]() mutable {
        inputs.mountedRoots = mountedVolumeRootPaths();
        QSet<QString> libraries;
        for (const FCPMediaFile &file : std::as_const(brokenFiles)) {
            if (const auto keys = FCPMissingReferenceParser::lookupKeys(file.url))
                libraries.insert(keys->libraryPath);
        }
        for (const QString &library : std::as_const(libraries)) {
            FCPMissingReferenceParser::ExpectedSizeIndex libraryIndex =
                FCPMissingReferenceParser::expectedSizeIndex(library);
            if (!libraryIndex.holdsNoSizes())
                inputs.libraryIndexes.insert(library, libraryIndex);
        }
        QList<std::pair<qsizetype, RelinkEntry>> results;
        QList<std::pair<qsizetype, FCPMediaFile>> positioned;
        for (qsizetype i = 0; i < brokenFiles.size(); ++i)
            positioned.append({i, brokenFiles[i]});
        results = parallelMapped(
            positioned,
            [&inputs](const std::pair<qsizetype, FCPMediaFile> &item) {
                return std::pair<qsizetype, RelinkEntry>(item.first, findAlternatives(item.second, inputs));
            },
            pool.get());
        sortByPosition(results);
        QList<RelinkEntry> entries;
        for (auto &[position, entry] : results)
            entries.append(std::move(entry));
        return entries;
    });
    QList<RelinkEntry> entries = co_await searching;

    // E. Publish, unless a newer load began.
    if (!self || generation != m_generation)
        co_return;
    sortRelinkEntries(entries);
    self->publishEntries(entries);
    QHash<QString, bool> existence = self->m_state.locationExistenceMap;
    bool added = false;
    for (const RelinkEntry &entry : std::as_const(entries)) {
        for (const AlternativeCandidate &candidate : entry.alternatives) {
            const QString key = standardizedPath(candidate.path);
            if (!existence.contains(key)) {
                existence.insert(key, true);
                added = true;
            }
        }
    }
    if (added) {
        self->publish(&AutoRelinkViewState::locationExistenceMap, existence, AutoRelinkField::locationExistenceMap);
        self->rebuildDerivedEntryLists();
    }
    self->publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(),
                  AutoRelinkField::selectedRecoveryVolumeName);
    self->rebuildFixBrokenVolumeBars();
    self->refreshAllFilesDistribution();
    self->loadCandidateDurations();
    self->publish(&AutoRelinkViewState::isSearching, false, AutoRelinkField::isSearching);
    emit self->brokenFilesPublished(generation);
}

void FixBrokenLoad::loadCandidateDurations()
{
    if (m_durationTask)
        m_durationTask->cancel();
    m_model.publish(&AutoRelinkViewState::candidateDurations, QHash<QUuid, double>{},
                    AutoRelinkField::candidateDurations);
    const qint64 generation = m_generation;
    QList<DurationJob> jobs;
    for (const RelinkEntry &row : std::as_const(m_model.m_state.entries)) {
        const MediaKind kind = row.brokenFile.mediaType;
        if (kind != MediaKind::video && kind != MediaKind::audio)
            continue;
        for (const AlternativeCandidate &candidate : row.alternatives)
            jobs.append(DurationJob{candidate.id, candidate.path, kind == MediaKind::video, candidate.sizeBytes,
                                    candidate.modificationDate});
    }
    if (jobs.isEmpty())
        return;
    CancellationToken token;
    m_durationTask = token;
    measureDurations(jobs, generation, token); // detached; holds the model weakly
}

QCoro::Task<> FixBrokenLoad::measureDurations(QList<DurationJob> jobs, qint64 generation,
                                                    CancellationToken token)
{
    QPointer<AutoRelinkViewModel> self(&m_model);
    auto measure = m_model.services().measureDuration;
    GlobalFileMetadataCache *cache = m_model.services().metadataCache;
    Clock &clock = m_model.services().clock;
    QHash<QUuid, double> batch;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (token.isCancelled() || !self)
            co_return;
        const DurationJob job = jobs[i];
        const QString path = standardizedPath(job.path);
        std::optional<double> duration = durationOf(
            GlobalFileMetadataCache::lookupRecord(path).and_then([](const StoredFileMetadata &r) { return r.metadata; }));
        if (!duration) {
            MediaMetadata measured;
            if (measure) {
                measured = co_await measure(path, job.isVideo);
            } else if (job.isVideo) {
                measured = co_await MediaMetadataExtractor::extractVideoMetadata(path);
            } else {
                measured = co_await MediaMetadataExtractor::extractAudioMetadata(path);
            }
            duration = durationOf(measured);
            if (duration && cache && self)
                cache->storeMetadata(path, job.sizeBytes, job.modDate.value_or(clock.now()), measured);
        }
        if (duration)
            batch.insert(job.id, *duration);
        if (batch.size() >= kDurationBatch || (!batch.isEmpty() && i == jobs.size() - 1)) {
            if (!self)
                co_return;
            applyCandidateDurationBatch(generation, batch);
            batch.clear();
        }
    }
    if (self)
        emit self->candidateDurationsFinished(generation);
}

void FixBrokenLoad::applyCandidateDurationBatch(qint64 generation, const QHash<QUuid, double> &batch)
{
    if (generation != m_generation)
        return;
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
        m_model.m_state.candidateDurations.insert(it.key(), it.value());
        emit m_model.stateChanged(AutoRelinkField::candidateDurations);
    }
    if (m_model.m_state.fixBrokenMatchedOnly && m_model.m_state.relinkMode == RelinkMode::fixBroken) {
        m_model.rebuildFixBrokenVolumeBars();
        m_model.refreshAllFilesDistribution();
    }
}

} // namespace rc
