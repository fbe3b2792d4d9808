// The fix-broken flow of AutoRelinkViewModel: loading the broken links with
// their candidates, the candidates' durations, and applying the choices.

#include "relink/AutoRelinkViewModel.h"
#include "relink/LinkChangeSuspension.h"

#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "library/FCPLibraryWatcher.h"
#include "library/FCPMissingReferences.h"
#include "metadata/MediaMetadataExtractor.h"
#include "monitored/MonitoredFoldersManager.h"
#include "platform/SymbolicLink.h"
#include "relink/FixBrokenChoices.h"
#include "relink/MediaIndexCache.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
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

int AutoRelinkViewModel::relinkWidth(int activeProcessors)
{
    return std::min(std::max(activeProcessors, 2), 8);
}

// ---- loading ----

void AutoRelinkViewModel::loadBrokenFiles(const QList<FCPMediaFile> &files, const QSet<QUuid> &brokenIds,
                                          const QSet<QUuid> &unmountedIds)
{
    if (m_services.logEvent)
        m_services.logEvent(AnalyticsEvent::relinkSearchStarted,
                            {{QStringLiteral("broken_count"), int(brokenIds.size() + unmountedIds.size())}});
    publish(&AutoRelinkViewState::isSearching, true, AutoRelinkField::isSearching);
    if (m_brokenFilesLoadTask)
        m_brokenFilesLoadTask->cancel();
    if (m_candidateDurationTask)
        m_candidateDurationTask->cancel();
    const qint64 generation = ++m_brokenFilesLoadGeneration;
    if (m_services.knownLocations)
        m_services.knownLocations->startInBundlePurgeOnce();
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
    if (m_services.loadedSizes) {
        QList<QUuid> brokenIdsInOrder;
        for (const FCPMediaFile &file : std::as_const(broken))
            brokenIdsInOrder.append(file.id);
        loaded = m_services.loadedSizes(brokenIdsInOrder);
    }
    const QList<MediaFolder> folders = m_services.mediaFolders ? m_services.mediaFolders() : QList<MediaFolder>{};
    const quint64 revision = m_services.mediaFoldersRevision ? m_services.mediaFoldersRevision() : 0;
    m_brokenFilesLoadTask = CancellationToken();
    runBrokenFilesLoad(broken, toCheck, loaded, folders, revision, unmountedIds, generation); // detached
}

void AutoRelinkViewModel::publishNoBrokenFiles()
{
    publishEntries({});
    publish(&AutoRelinkViewState::candidateDurations, QHash<QUuid, double>{}, AutoRelinkField::candidateDurations);
    publish(&AutoRelinkViewState::cachedFixBrokenVolumeBarItems, QList<VolumeBarItem>{},
            AutoRelinkField::cachedFixBrokenVolumeBarItems);
    publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(),
            AutoRelinkField::selectedRecoveryVolumeName);
    refreshAllFilesDistribution();
    publish(&AutoRelinkViewState::isSearching, false, AutoRelinkField::isSearching);
    m_brokenFilesLoadTask.reset();
}

AutoRelinkViewModel::LinksOnDisk AutoRelinkViewModel::checkLinksOnDisk(const QList<FCPMediaFile> &links)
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

qint64 AutoRelinkViewModel::resolveExpectedSize(const FCPMediaFile &file, const QHash<QUuid, qint64> &loadedSizes,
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

QCoro::Task<> AutoRelinkViewModel::runBrokenFilesLoad(QList<FCPMediaFile> brokenFiles, QList<FCPMediaFile> toCheck,
                                                      QHash<QUuid, qint64> loadedSizes, QList<MediaFolder> folders,
                                                      quint64 revision, QSet<QUuid> unmountedIds, qint64 generation)
{
    QPointer<AutoRelinkViewModel> self(this);
    auto pool = std::make_shared<QThreadPool>();

    // 0. The links broken now that the record does not know of yet.
    if (!toCheck.isEmpty()) {
        QFuture<LinksOnDisk> checking = QtConcurrent::run(&AutoRelinkViewModel::checkLinksOnDisk, toCheck);
        const LinksOnDisk found = co_await checking;
        if (!self || generation != self->m_brokenFilesLoadGeneration)
            co_return;
        brokenFiles += found.broken;
        unmountedIds += found.unmounted;
        if (brokenFiles.isEmpty()) {
            self->publishNoBrokenFiles();
            co_return;
        }
    }

    // A. The size each lost file should have.
    pool->setMaxThreadCount(relinkWidth(processorCount()));
    QFuture<QSet<QString>> rootsA = QtConcurrent::run(&mountedVolumeRootPaths);
    const QSet<QString> mountedA = co_await rootsA;
    QFuture<std::pair<QUuid, qint64>> sizing =
        QtConcurrent::mapped(pool.get(), brokenFiles, [loadedSizes, mountedA](const FCPMediaFile &file) {
            return std::pair<QUuid, qint64>(file.id, resolveExpectedSize(file, loadedSizes, mountedA));
        });
    co_await sizing;
    QHash<QUuid, qint64> expectedSizes;
    for (const auto &[id, size] : sizing.results())
        expectedSizes.insert(id, size);
    if (!self)
        co_return;

    // B. The shared media index of this registry state.
    const SharedMediaIndex index = co_await self->m_services.mediaIndex.index(folders, revision);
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
            KnownLocationsSource *source = self->m_services.knownLocations;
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
        QFuture<std::pair<qsizetype, RelinkEntry>> rows = QtConcurrent::mapped(
            pool.get(), positioned, [&inputs](const std::pair<qsizetype, FCPMediaFile> &item) {
                return std::pair<qsizetype, RelinkEntry>(item.first, findAlternatives(item.second, inputs));
            });
        results = rows.results();
        sortByPosition(results);
        QList<RelinkEntry> entries;
        for (auto &[position, entry] : results)
            entries.append(std::move(entry));
        return entries;
    });
    QList<RelinkEntry> entries = co_await searching;

    // E. Publish, unless a newer load began.
    if (!self || generation != self->m_brokenFilesLoadGeneration)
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

void AutoRelinkViewModel::markFixBrokenStale()
{
    if (m_state.relinkMode == RelinkMode::fixBroken)
        reloadBrokenFilesFromLinkStatus();
    else if (!m_state.entries.isEmpty())
        m_fixBrokenNeedsReload = true;
}

// ---- durations ----

void AutoRelinkViewModel::loadCandidateDurations()
{
    if (m_candidateDurationTask)
        m_candidateDurationTask->cancel();
    publish(&AutoRelinkViewState::candidateDurations, QHash<QUuid, double>{}, AutoRelinkField::candidateDurations);
    const qint64 generation = m_brokenFilesLoadGeneration;
    QList<DurationJob> jobs;
    for (const RelinkEntry &row : std::as_const(m_state.entries)) {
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
    m_candidateDurationTask = token;
    measureDurations(jobs, generation, token); // detached; holds the model weakly
}

QCoro::Task<> AutoRelinkViewModel::measureDurations(QList<DurationJob> jobs, qint64 generation,
                                                    CancellationToken token)
{
    QPointer<AutoRelinkViewModel> self(this);
    auto measure = m_services.measureDuration;
    GlobalFileMetadataCache *cache = m_services.metadataCache;
    Clock &clock = m_services.clock;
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
            self->applyCandidateDurationBatch(generation, batch);
            batch.clear();
        }
    }
    if (self)
        emit self->candidateDurationsFinished(generation);
}

void AutoRelinkViewModel::applyCandidateDurationBatch(qint64 generation, const QHash<QUuid, double> &batch)
{
    if (generation != m_brokenFilesLoadGeneration)
        return;
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
        m_state.candidateDurations.insert(it.key(), it.value());
        emit stateChanged(AutoRelinkField::candidateDurations);
    }
    if (m_state.fixBrokenMatchedOnly && m_state.relinkMode == RelinkMode::fixBroken) {
        rebuildFixBrokenVolumeBars();
        refreshAllFilesDistribution();
    }
}

// ---- applying ----

bool AutoRelinkViewModel::executeRelink(const RelinkEntry &row, const QString &newTargetPath,
                                        RelinkFileOperations &operations)
{
    const FCPMediaFile &file = row.brokenFile;
    if (probeExecutability(file, newTargetPath, file.sizeBytes) != CandidateExecutability::executable)
        return false;
    if (file.isMissingReference)
        return operations.repointLibrarySymlink(file, newTargetPath);
    return operations.swapSymlinkTarget(file.url, newTargetPath, QStringLiteral("[AutoRelink.executeRelink]"));
}

QCoro::Task<FileJobResult> AutoRelinkViewModel::applyFixBroken()
{
    return applyFixBroken(FileJobControl{});
}

QCoro::Task<FileJobResult> AutoRelinkViewModel::applyFixBroken(FileJobControl control)
{
    const CancellationToken cancel = control.cancel;
    QPointer<AutoRelinkViewModel> self(this);
    const QString trimmed = trimmedSearchText(m_state.searchText);
    QList<RelinkEntry> runList;
    for (const RelinkEntry &row : std::as_const(m_state.entries)) {
        if (row.status.is(RelinkEntryStatus::Kind::ready) && row.chosenAlternative() && isShown(row, trimmed))
            runList.append(row);
    }
    if (runList.isEmpty())
        co_return FileJobResult{};

    // Held for the whole run and released on every way out of it, also when
    // the model goes away in the middle.
    const LinkChangeSuspension suspension(m_services.libraryWatcher, m_services.monitoredFolders);
    if (m_services.logEvent)
        m_services.logEvent(AnalyticsEvent::relinkExecuted, {{QStringLiteral("selected_count"), int(runList.size())}});
    publish(&AutoRelinkViewState::lastRelinkCompletedCount, 0, AutoRelinkField::lastRelinkCompletedCount);
    publish(&AutoRelinkViewState::lastRelinkFailedCount, 0, AutoRelinkField::lastRelinkFailedCount);
    publish(&AutoRelinkViewState::isRelinking, true, AutoRelinkField::isRelinking);
    m_relinkActivity->beginRelinkProgress(runList.size());

    const auto setStatus = [this](const QUuid &id, const RelinkEntryStatus &status) {
        for (RelinkEntry &entry : m_state.entries) {
            if (entry.id == id) {
                entry.status = status;
                emit stateChanged(AutoRelinkField::entries);
                return;
            }
        }
    };
    for (const RelinkEntry &row : std::as_const(runList))
        setStatus(row.id, RelinkEntryStatus::of(RelinkEntryStatus::Kind::relinking));

    const QString failedText = localized(QStringLiteral("symlink_creation_failed"));
    // How each row of the run ended, put in run order at the end.
    QHash<QUuid, FileJobItem> ended;
    const auto settle = [&](const RelinkEntry &row, FileJobOutcome outcome, std::optional<FileJobErrorCode> code) {
        std::optional<FileJobError> error;
        if (code)
            error = FileJobError{*code, QStringLiteral("symlink_creation_failed"), failedText};
        ended.insert(row.id, FileJobItem{row.id, row.brokenFile.url, outcome, error});
    };
    const auto result = [&] {
        FileJobResult job;
        for (const RelinkEntry &row : std::as_const(runList))
            job.items.append(ended.value(row.id, FileJobItem{row.id, row.brokenFile.url, FileJobOutcome::undone, {}}));
        job.cancelled = job.count(FileJobOutcome::undone) > 0;
        return job;
    };
    // The chosen file is probed where it lies before anything is renamed: a
    // file that vanished, became a link or has another size keeps its name,
    // and its row fails without any change on disk.
    QHash<QUuid, QString> targets;
    QList<RelinkEntry> toExecute;
    RelinkFileOperations &operations = m_services.fileOperations;
    const QList<PathRenameListener *> listeners = m_services.renameListeners;
    // A row the cancel reached before its turn is left as it was, ready to
    // be applied again.
    const auto undo = [&](const RelinkEntry &row) {
        setStatus(row.id, RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready));
        settle(row, FileJobOutcome::undone, std::nullopt);
    };
    for (const RelinkEntry &row : std::as_const(runList)) {
        if (cancel.isCancelled()) {
            undo(row);
            continue;
        }
        const AlternativeCandidate chosen = *row.chosenAlternative();
        QString target = chosen.path;
        if (probeExecutability(row.brokenFile, chosen.path, row.brokenFile.sizeBytes)
            != CandidateExecutability::executable) {
            setStatus(row.id, RelinkEntryStatus::failed(failedText));
            settle(row, FileJobOutcome::failed, FileJobErrorCode::notVerified);
            m_relinkActivity->relinkItemCompleted();
            continue;
        }
        if (chosen.matchingMode == CandidateMatchingMode::normalizedName
            || chosen.matchingMode == CandidateMatchingMode::sizeTypeOnly) {
            const qint64 size = chosen.sizeBytes >= 1 ? chosen.sizeBytes : row.brokenFile.sizeBytes;
            const RelinkFileOperations::RenameOutcome renamed =
                co_await operations.renameExternalFile(chosen.path, row.brokenFile.name, size);
            if (!self)
                co_return result();
            if (renamed.success && renamed.path != chosen.path) {
                for (PathRenameListener *listener : listeners)
                    listener->pathRenamed(chosen.path, renamed.path);
            }
            if (!renamed.path.isEmpty())
                target = renamed.path;
        }
        targets.insert(row.id, target);
        toExecute.append(row);
    }

    // The links are re-pointed one after another, off this thread, and the
    // cancel is read between them: what it stops is not applied.
    qint64 done = 0;
    for (const RelinkEntry &row : std::as_const(toExecute)) {
        if (!cancel.isCancelled())
            control.report(done++, toExecute.size(), FileJobUnit::files, row.brokenFile.name);
        if (cancel.isCancelled()) {
            undo(row);
            continue;
        }
        const QString target = targets.value(row.id);
        QFuture<bool> relinking = QtConcurrent::run([row, target, &operations] {
            return executeRelink(row, target, operations);
        });
        const bool success = co_await relinking;
        if (!self)
            co_return result();
        if (success)
            m_appliedTargets.insert(row.id, target);
        settle(row, success ? FileJobOutcome::succeeded : FileJobOutcome::failed,
            success ? std::nullopt : std::optional(FileJobErrorCode::linkFailed));
        setStatus(row.id, success ? RelinkEntryStatus::of(RelinkEntryStatus::Kind::completed)
                                  : RelinkEntryStatus::failed(failedText));
        m_relinkActivity->relinkItemCompleted();
    }
    if (!cancel.isCancelled())
        control.report(toExecute.size(), toExecute.size(), FileJobUnit::files);
    m_relinkActivity->flushRelinkProgress();
    publish(&AutoRelinkViewState::lastRelinkCompletedCount, completedRelinkCount(m_state.entries),
            AutoRelinkField::lastRelinkCompletedCount);
    publish(&AutoRelinkViewState::lastRelinkFailedCount, failedRelinkCount(m_state.entries),
            AutoRelinkField::lastRelinkFailedCount);
    publish(&AutoRelinkViewState::isRelinking, false, AutoRelinkField::isRelinking);
    co_return result();
}

RelinkResult AutoRelinkViewModel::fixBrokenRelinkResult() const
{
    RelinkResult result;
    for (const RelinkEntry &row : m_state.entries) {
        if (!row.status.is(RelinkEntryStatus::Kind::completed))
            continue;
        result.relinkedFileIds.insert(row.id);
        // The path the link points at now: a renamed file's new path.
        if (const auto applied = m_appliedTargets.constFind(row.id); applied != m_appliedTargets.cend())
            result.newTargetPaths.insert(row.id, *applied);
        else if (const AlternativeCandidate *chosen = row.chosenAlternative())
            result.newTargetPaths.insert(row.id, chosen->path);
    }
    return result;
}

std::optional<QString> AutoRelinkViewModel::existingLinkTargetURL(const QString &linkPath)
{
    const std::optional<QString> destination = platform::symbolicLinkDestination(linkPath);
    if (!destination || destination->isEmpty())
        return std::nullopt;
    const QString path = resolveSymlinkDestinationPath(*destination, linkPath);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

} // namespace rc
