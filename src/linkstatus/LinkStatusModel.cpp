#include "linkstatus/LinkStatusModel.h"

#include "appservices/AppPreferences.h"
#include "core/Log.h"
#include "core/Localizable.h"
#include "core/NASHostThroughputRegistry.h"
#include "core/StandardizedPath.h"
#include "crossindex/FileDuplicationView.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "fileops/JournaledExternalize.h"
#include "linkstatus/CandidateProbes.h"
#include "linkstatus/FileStamps.h"
#include "linkstatus/KnownLocations.h"
#include "linkstatus/LinkStatusEntryBuilder.h"
#include "linkstatus/LinkStatusPaths.h"
#include "linkstatus/LinkStatusPlaceholders.h"
#include "linkstatus/SameFileCheck.h"
#include "linkstatus/TargetVolumeSelection.h"
#include "linkstatus/VolumeDistribution.h"
#include "metadata/MediaMetadataExtractor.h"
#include "model/SameFileEquivalenceStore.h"
#include "platform/SymbolicLink.h"
#include "platform/VolumeInfo.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/CandidateSearch.h"
#include "relink/LinkChangeSuspension.h"
#include "relink/LinkStatusLists.h"
#include "relink/MediaIndexCache.h"
#include "relink/RelinkVolumes.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace rc {
namespace {

constexpr int kCheckWidth = 8;
constexpr qsizetype kVerifiedBatch = 8;
const QString kExternalizeTag = QStringLiteral("[AutoRelink.externalize]");
const QString kLinkStatusTag = QStringLiteral("[AutoRelink.linkStatus]");

qint64 expectedSizeOf(const LinkStatusEntry &row)
{
    return row.resolvedSizeBytes >= 1 ? row.resolvedSizeBytes : row.file.sizeBytes;
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

std::optional<double> durationOf(const MediaMetadata &metadata)
{
    if (const VideoMetadata *video = metadata.videoData(); video && video->duration() > 0)
        return video->duration();
    if (const AudioMetadata *audio = metadata.audioData(); audio && audio->duration() > 0)
        return audio->duration();
    return std::nullopt;
}

QString externalizeKindText(ExternalizeResult::Kind kind)
{
    using K = ExternalizeResult::Kind;
    switch (kind) {
    case K::success: return QStringLiteral("success");
    case K::directlyDeleted: return QStringLiteral("directlyDeleted");
    case K::trashFailed: return QStringLiteral("trashFailed");
    case K::directDeleteFailed: return QStringLiteral("directDeleteFailed");
    case K::symlinkCreateFailed: return QStringLiteral("symlinkCreateFailed");
    case K::restoreFailed: return QStringLiteral("restoreFailed");
    case K::targetMissing: return QStringLiteral("targetMissing");
    case K::incompatibleType: return QStringLiteral("incompatibleType");
    case K::sizeMismatch: return QStringLiteral("sizeMismatch");
    case K::fingerprintMismatch: return QStringLiteral("fingerprintMismatch");
    case K::notOriginal: return QStringLiteral("notOriginal");
    }
    return {};
}

} // namespace

struct LinkStatusModel::LoadInputs {
    QList<FCPMediaFile> originals;
    QList<FCPMediaFile> links;
    QHash<QUuid, LinkResolutionState> states;
    QHash<QUuid, qint64> knownSizes;
    QHash<QString, PlaceholderData> placeholders;
    QStringList roots;
    QList<MediaFolder> folders;
    quint64 revision = 0;
    LibrarySortField field = LibrarySortField::name;
    LibrarySortDirection direction = LibrarySortDirection::ascending;
    qint64 generation = 0;
    bool candidateMatching = false;
    std::optional<QHash<QString, QList<FileLocation>>> storedLocations;
    int width = 2;
};

// How one change ended: success with the copy's final path, or a failure
// with the row's message.
struct LinkStatusModel::Outcome {
    bool success = false;
    QString path;
    QString message;
    FileJobOutcome outcome = FileJobOutcome::failed;
    std::optional<FileJobError> error;
    // An original that became its link: the journal waits for the record.
    std::shared_ptr<FileOperationJournal> journal;

    static Outcome done(QString path) { return {true, std::move(path), {}, FileJobOutcome::succeeded, std::nullopt}; }
    static Outcome failure(QString path, FileJobErrorCode code, const QString &textKey,
                           FileJobOutcome outcome = FileJobOutcome::failed)
    {
        FileJobError error = FileJobError::keyed(code, textKey);
        QString text = error.text;
        return {false, std::move(path), std::move(text), outcome, std::move(error)};
    }
};

LinkStatusModel::LinkStatusModel(AutoRelinkViewModel &model, Services services, QObject *parent)
    : QObject(parent), m_model(model), m_services(std::move(services))
{
    m_model.setLinkStatusComponent(this);
    m_model.refreshAllFilesDistribution();
}

LinkStatusModel::~LinkStatusModel()
{
    m_model.setLinkStatusComponent(nullptr);
    for (const std::shared_ptr<FileOperationJournal> &journal : std::as_const(m_externalizeJournals))
        journal->leaveForRecovery();
    for (std::optional<CancellationToken> *task :
         {&m_linkStatusLoadTask, &m_targetExistenceValidationTask, &m_contentVerificationTask}) {
        if (*task)
            (*task)->cancel();
    }
}

// ---- loading ----

void LinkStatusModel::loadLinkStatus(QList<FCPMediaFile> originalFiles, QList<FCPMediaFile> symlinkedFiles,
                                     QSet<QUuid> brokenIds, QSet<QUuid> unmountedIds, bool candidateMatching)
{
    const AutoRelinkViewModel::Services &services = m_model.services();
    if (services.logEvent)
        services.logEvent(AnalyticsEvent::relinkLinkStatusLoaded,
                          {{QStringLiteral("file_count"), int(symlinkedFiles.size())}});
    if (m_linkStatusLoadTask)
        m_linkStatusLoadTask->cancel();
    m_model.cancelLinkStatusValidation();
    const qint64 generation = m_model.advanceLinkStatusLoadGeneration();
    if (services.knownLocations)
        services.knownLocations->startInBundlePurgeOnce();
    publish(&AutoRelinkViewState::isLoadingLinkStatus, true, AutoRelinkField::isLoadingLinkStatus);
    // Only a load that finds the files' places analyses them: a tab that
    // needs them, shown during a load without, starts its own.
    publish(&AutoRelinkViewState::isAnalyzingMediaChangeCandidates, candidateMatching,
            AutoRelinkField::isAnalyzingMediaChangeCandidates);
    publish(&AutoRelinkViewState::inputOriginalCount, int(originalFiles.size()), AutoRelinkField::inputOriginalCount);
    publish(&AutoRelinkViewState::inputSymlinkCount, int(symlinkedFiles.size()), AutoRelinkField::inputSymlinkCount);
    if (originalFiles.isEmpty() && symlinkedFiles.isEmpty()) {
        m_model.setLinkStatusEntries({});
        publish(&AutoRelinkViewState::isLoadingLinkStatus, false, AutoRelinkField::isLoadingLinkStatus);
        publish(&AutoRelinkViewState::isAnalyzingMediaChangeCandidates, false,
                AutoRelinkField::isAnalyzingMediaChangeCandidates);
        publish(&AutoRelinkViewState::linkStatusHydrationLevel, LinkStatusHydrationLevel::full,
                AutoRelinkField::linkStatusHydrationLevel);
        emit linkStatusLoadFinished(generation);
        return;
    }

    LoadInputs inputs;
    inputs.states = resolutionStatesOf(symlinkedFiles, brokenIds, unmountedIds);
    if (services.loadedSizes) {
        QList<QUuid> ids;
        for (const FCPMediaFile &link : std::as_const(symlinkedFiles))
            ids.append(link.id);
        inputs.knownSizes = services.loadedSizes(ids);
    }
    inputs.folders = services.mediaFolders ? services.mediaFolders() : QList<MediaFolder>{};
    inputs.revision = services.mediaFoldersRevision ? services.mediaFoldersRevision() : 0;
    for (const MediaFolder &folder : std::as_const(inputs.folders)) {
        const std::optional<QString> path = folder.resolvedURL ? folder.resolvedURL : folder.lastKnownPath;
        if (path && !path->isEmpty())
            inputs.roots.append(standardizedPath(*path));
    }
    if (m_model.currentLibraryPath && !m_model.currentLibraryPath->isEmpty()) {
        const QString library = *m_model.currentLibraryPath;
        if (const auto snapshot = services.snapshots.cachedSnapshot(library)) {
            for (const PlaceholderData &placeholder : snapshot->placeholders)
                inputs.placeholders.insert(placeholder.fileID, placeholder);
            for (auto it = snapshot->resolvedSizesByFileID.cbegin(); it != snapshot->resolvedSizesByFileID.cend(); ++it) {
                const QUuid id = QUuid::fromString(it.key());
                if (!id.isNull() && !inputs.knownSizes.contains(id))
                    inputs.knownSizes.insert(id, it.value());
            }
        } else {
            // Only brings the snapshot into memory for a later load.
            services.snapshots.loadSnapshot(library); // detached
        }
    }
    inputs.field = services.preferences.mediaFileSortField();
    inputs.direction = services.preferences.mediaFileSortDirection();
    inputs.originals = std::move(originalFiles);
    inputs.links = std::move(symlinkedFiles);
    inputs.generation = generation;
    inputs.candidateMatching = candidateMatching;
    inputs.storedLocations = m_model.currentStoredLocations;
    inputs.width = linkTargetSizeWidth(services.activeProcessorCount ? services.activeProcessorCount()
                                                                     : QThread::idealThreadCount());
    CancellationToken token;
    m_linkStatusLoadTask = token;
    runLoad(std::move(inputs), token); // detached; holds the model weakly
}

QCoro::Task<> LinkStatusModel::runLoad(LoadInputs inputs, CancellationToken token)
{
    QPointer<LinkStatusModel> self(this);
    const qint64 generation = inputs.generation;
    // Why each broken link is broken, read before its row says it.
    QFuture<QHash<QUuid, LinkResolutionState>> reasoning = QtConcurrent::run(
        [links = inputs.links, states = inputs.states] { return withBrokenReasons(links, states); });
    inputs.states = co_await reasoning;
    if (!self || token.isCancelled() || generation != self->generation())
        co_return;
    QFuture<QList<LinkStatusEntry>> lightRows = QtConcurrent::run([inputs] {
        return buildPlaceholderEntries(inputs.links, inputs.originals, inputs.states, inputs.placeholders, inputs.field,
                                       inputs.direction);
    });
    QList<LinkStatusEntry> light = co_await lightRows;
    if (!self || token.isCancelled() || generation != self->generation())
        co_return;
    self->m_model.setLinkStatusEntries(std::move(light));
    self->publish(&AutoRelinkViewState::isLoadingLinkStatus, false, AutoRelinkField::isLoadingLinkStatus);
    self->startTargetExistenceValidation(generation);
    if (!inputs.candidateMatching) {
        self->publish(&AutoRelinkViewState::linkStatusHydrationLevel, LinkStatusHydrationLevel::placeholderOnly,
                      AutoRelinkField::linkStatusHydrationLevel);
        self->publish(&AutoRelinkViewState::isAnalyzingMediaChangeCandidates, false,
                      AutoRelinkField::isAnalyzingMediaChangeCandidates);
        emit self->linkStatusLoadFinished(generation);
        co_return;
    }

    QFuture<QHash<QUuid, qint64>> sizing = QtConcurrent::run(
        [links = inputs.links, known = inputs.knownSizes, width = inputs.width] {
            return resolveSymlinkSizes(links, known, width);
        });
    QCoro::Task<SharedMediaIndex> indexing =
        self->m_model.services().mediaIndex.index(inputs.folders, inputs.revision);
    const QHash<QUuid, qint64> measured = co_await sizing;
    SharedMediaIndex index = co_await std::move(indexing);
    if (!self)
        co_return;
    const FileDuplicationView *tracker = self->m_services.duplicates;
    QList<FCPMediaFile> everyFile = inputs.links + inputs.originals;
    QFuture<QHash<QString, QList<FileLocation>>> locating = QtConcurrent::run(
        [everyFile, measured, stored = inputs.storedLocations, tracker] {
            return collectKnownLocations(everyFile, measured, stored, tracker);
        });
    QHash<QString, QList<FileLocation>> known = co_await locating;
    LinkStatusBuildInputs build;
    build.links = inputs.links;
    build.resolutionStates = inputs.states;
    build.measuredSizes = measured;
    build.knownLocations = std::move(known);
    build.mediaIndex = std::move(index);
    build.mediaFolderRoots = inputs.roots;
    build.originals = inputs.originals;
    build.sortField = inputs.field;
    build.sortDirection = inputs.direction;
    QFuture<QList<LinkStatusEntry>> building = QtConcurrent::run([build] { return buildLinkStatusEntries(build); });
    QList<LinkStatusEntry> rows = co_await building;
    if (!self || generation != self->generation())
        co_return;
    self->m_model.setLinkStatusEntries(std::move(rows));
    self->m_model.rebuildLinkStatusVolumeBars();
    // The new places are not entered as existing here: the validation below
    // examines every place it does not know yet, so a copy that is gone
    // never shows as a usable target.
    self->publish(&AutoRelinkViewState::isLoadingLinkStatus, false, AutoRelinkField::isLoadingLinkStatus);
    self->publish(&AutoRelinkViewState::isAnalyzingMediaChangeCandidates, false,
                  AutoRelinkField::isAnalyzingMediaChangeCandidates);
    self->publish(&AutoRelinkViewState::linkStatusHydrationLevel, LinkStatusHydrationLevel::full,
                  AutoRelinkField::linkStatusHydrationLevel);
    self->m_model.validateLinkStatusLocations(generation, {});
    self->startContentVerification(generation);
    emit self->linkStatusLoadFinished(generation);
}

void LinkStatusModel::startTargetExistenceValidation(qint64 generation)
{
    // Every link row is asked, whatever the record said of it: a target
    // moved back since is healthy again, one whose drive left is away.
    QList<std::pair<QUuid, QString>> requests;
    for (const LinkStatusEntry &row : state().linkStatusEntries) {
        if (!row.isOriginal && !row.file.isMissingReference && !row.currentTargetPath.isEmpty()
            && (row.resolutionState == LinkResolutionState::healthy
                || row.resolutionState == LinkResolutionState::missing
                || row.resolutionState == LinkResolutionState::unmounted))
            requests.append({row.id, row.currentTargetPath});
    }
    if (requests.isEmpty())
        return;
    if (m_targetExistenceValidationTask)
        m_targetExistenceValidationTask->cancel();
    CancellationToken token;
    m_targetExistenceValidationTask = token;
    runTargetExistence(std::move(requests), generation, m_model.currentLibraryPath, token); // detached
}

QCoro::Task<> LinkStatusModel::runTargetExistence(QList<std::pair<QUuid, QString>> requests, qint64 generation,
                                                  std::optional<QString> library, CancellationToken token)
{
    QPointer<LinkStatusModel> self(this);
    struct Seen {
        QHash<QUuid, LinkResolutionState> states;
        QSet<QString> mounted;
    };
    // The mount table, too, is read on the worker, once for the check and
    // for the record that follows it.
    QFuture<Seen> checking = QtConcurrent::run([requests] {
        const QSet<QString> mounted = mountedVolumeNames();
        QStringList targets;
        for (const auto &[id, target] : requests)
            if (!targets.contains(target))
                targets.append(target);
        const QHash<QString, LinkResolutionState> byTarget = targetStates(targets, kCheckWidth, mounted);
        QHash<QUuid, LinkResolutionState> states;
        for (const auto &[id, target] : requests)
            states.insert(id, byTarget.value(target, LinkResolutionState::healthy));
        return Seen{states, mounted};
    });
    const Seen seen = co_await checking;
    if (!self || token.isCancelled())
        co_return;
    self->applyTargetExistence(generation, seen.states, seen.mounted, library);
    emit self->targetExistenceFinished(generation);
}

// ---- content verification ----

void LinkStatusModel::startContentVerification(qint64 generation)
{
    if (m_contentVerificationTask)
        m_contentVerificationTask->cancel();
    publish(&AutoRelinkViewState::contentVerifiedPaths, QSet<QString>{}, AutoRelinkField::contentVerifiedPaths);
    publish(&AutoRelinkViewState::contentDifferingPaths, QSet<QString>{}, AutoRelinkField::contentDifferingPaths);
    publish(&AutoRelinkViewState::cachedMountedVolumeNames, mountedVolumeNames(),
            AutoRelinkField::cachedMountedVolumeNames);
    QList<ContentVerificationProbe> probes = buildContentProbes(state().linkStatusEntries, m_services.equivalences);
    if (probes.isEmpty())
        return;
    const auto hostOf = m_services.networkHost ? m_services.networkHost : [](const QString &path) {
        return platform::volumeInfo().networkHost(path);
    };
    NASHostThroughputRegistry &throughput = m_services.throughput;
    QList<QList<qsizetype>> lanes = contentProbeLanes(probes, hostOf, [&throughput](const QString &host) {
        return throughput.policy(host) == NASHostThroughputRegistry::Policy::throttled;
    });
    CancellationToken token;
    m_contentVerificationTask = token;
    runContentVerification(std::move(probes), std::move(lanes), generation, token); // detached
}

QCoro::Task<> LinkStatusModel::runContentVerification(QList<ContentVerificationProbe> probes,
                                                      QList<QList<qsizetype>> lanes, qint64 generation,
                                                      CancellationToken token)
{
    QPointer<LinkStatusModel> self(this);
    StampedDigestCache &digests = m_services.digests;
    auto pool = std::make_shared<QThreadPool>();
    pool->setMaxThreadCount(kCheckWidth);
    QList<QFuture<QList<ContentProbeResult>>> running;
    for (const QList<qsizetype> &lane : std::as_const(lanes)) {
        QList<ContentVerificationProbe> laneProbes;
        for (qsizetype index : lane)
            laneProbes.append(probes[index]);
        running.append(QtConcurrent::run(pool.get(), [laneProbes, token, &digests] {
            QList<ContentProbeResult> results;
            for (const ContentVerificationProbe &probe : laneProbes) {
                if (token.isCancelled())
                    break;
                results.append(runContentProbe(probe, token, digests));
            }
            return results;
        }));
    }
    QStringList batch;
    QStringList differingBatch;
    QSet<QString> mismatched;
    QList<EquivRecord> records;
    int seeded = 0, hashed = 0;
    qsizetype sincePublication = 0;
    for (QFuture<QList<ContentProbeResult>> &future : running) {
        const QList<ContentProbeResult> results = co_await future;
        if (!self)
            co_return;
        for (const ContentProbeResult &result : results) {
            if (token.isCancelled())
                break;
            batch.append(result.verified);
            for (const QString &path : result.mismatched)
                mismatched.insert(path);
            differingBatch.append(result.mismatched);
            records.append(result.records);
            seeded += result.seededCount;
            hashed += result.hashedCount;
            if (++sincePublication >= kVerifiedBatch) {
                self->publishVerifiedBatch(generation, batch);
                self->publishDifferingBatch(generation, differingBatch);
                sincePublication = 0;
            }
        }
    }
    self->publishVerifiedBatch(generation, batch);
    self->publishDifferingBatch(generation, differingBatch);
    if (!token.isCancelled() && generation == self->generation()) {
        storeEquivalenceRecords(self->m_services.equivalences, records);
        if (!mismatched.isEmpty())
            self->dropMismatchedLocations(mismatched);
        self->m_lastSeeded = seeded;
        self->m_lastHashed = hashed;
    }
    emit self->contentVerificationFinished(generation);
}

void LinkStatusModel::publishVerifiedBatch(qint64 generation, QStringList &batch)
{
    if (batch.isEmpty())
        return;
    const QStringList taken = std::exchange(batch, {});
    if (generation != this->generation())
        return;
    QSet<QString> verified = state().contentVerifiedPaths;
    for (const QString &path : taken)
        verified.insert(path);
    publish(&AutoRelinkViewState::contentVerifiedPaths, verified, AutoRelinkField::contentVerifiedPaths);
}

void LinkStatusModel::publishDifferingBatch(qint64 generation, QStringList &batch)
{
    if (batch.isEmpty())
        return;
    const QStringList taken = std::exchange(batch, {});
    if (generation != this->generation())
        return;
    QSet<QString> differing = state().contentDifferingPaths;
    for (const QString &path : taken)
        differing.insert(path);
    publish(&AutoRelinkViewState::contentDifferingPaths, differing, AutoRelinkField::contentDifferingPaths);
}

bool LinkStatusModel::isContentVerified(const QString &path) const
{
    return state().contentVerifiedPaths.contains(normalizedLocationPath(path));
}

void LinkStatusModel::dropMismatchedLocations(const QSet<QString> &mismatched)
{
    std::optional<QList<LinkStatusEntry>> rows = withoutMismatchedLocations(state().linkStatusEntries, mismatched);
    if (!rows)
        return;
    m_model.setLinkStatusEntries(std::move(*rows));
    m_model.rebuildLinkStatusVolumeBars();
}

// ---- target volumes ----

void LinkStatusModel::selectMediaChangeVolume(const QString &volume)
{
    for (const VolumeBarItem &bar : state().cachedLinkStatusVolumeBarItems) {
        if (bar.volumeName == volume && (bar.isAmbiguous || bar.isOffline))
            return;
    }
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    pickVolume(rows, visibleIds(state().cachedMediaChangeEntries, state().searchText), volume,
               state().locationExistenceMap, state().contentDifferingPaths);
    m_model.setLinkStatusEntries(std::move(rows));
    publish(&AutoRelinkViewState::selectedVolumeBarName, std::optional<QString>(volume),
            AutoRelinkField::selectedVolumeBarName);
    m_model.rebuildLinkStatusVolumeBars();
    clearLastExecutionCounts();
}

void LinkStatusModel::resetMediaChangeVolume()
{
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    if (resetChoices(rows, state().searchText, false))
        m_model.setLinkStatusEntries(std::move(rows));
    publish(&AutoRelinkViewState::selectedVolumeBarName, std::optional<QString>(),
            AutoRelinkField::selectedVolumeBarName);
    m_model.rebuildLinkStatusVolumeBars();
    clearLastExecutionCounts();
}

void LinkStatusModel::selectExternalizeVolume(const QString &volume)
{
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    pickVolume(rows, visibleIds(state().cachedExternalizeEntries, state().searchText), volume,
               state().locationExistenceMap, state().contentDifferingPaths);
    m_model.setLinkStatusEntries(std::move(rows));
    publish(&AutoRelinkViewState::selectedExternalizeVolumeName, std::optional<QString>(volume),
            AutoRelinkField::selectedExternalizeVolumeName);
    clearLastExecutionCounts();
}

void LinkStatusModel::resetExternalizeVolume()
{
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    if (resetChoices(rows, state().searchText, true))
        m_model.setLinkStatusEntries(std::move(rows));
    publish(&AutoRelinkViewState::selectedExternalizeVolumeName, std::optional<QString>(),
            AutoRelinkField::selectedExternalizeVolumeName);
    clearLastExecutionCounts();
}

void LinkStatusModel::clearLastExecutionCounts()
{
    if (state().lastExecutedCompletedCount < 1 && state().lastExecutedFailedCount < 1)
        return;
    publish(&AutoRelinkViewState::lastExecutedCompletedCount, 0, AutoRelinkField::lastExecutedCompletedCount);
    publish(&AutoRelinkViewState::lastExecutedFailedCount, 0, AutoRelinkField::lastExecutedFailedCount);
}

// ---- places ----

CancellationToken LinkStatusModel::startLocationValidation(AutoRelinkViewModel &model, qint64 generation,
                                                           QSet<QString> skip)
{
    CancellationToken token;
    runLocationValidation(entryStringSnapshots(model.state().linkStatusEntries), std::move(skip), generation,
                          token); // detached
    return token;
}

QCoro::Task<> LinkStatusModel::runLocationValidation(QList<EntryStringSnapshot> snapshots, QSet<QString> skip,
                                                     qint64 generation, CancellationToken token)
{
    QPointer<LinkStatusModel> self(this);
    QFuture<NormalizedSnapshots> normalizing = QtConcurrent::run([snapshots, skip] { return normalizeSnapshots(snapshots, skip); });
    const NormalizedSnapshots normalized = co_await normalizing;
    if (!self)
        co_return;
    if (normalized.pathsToCheck.isEmpty() || token.isCancelled()) {
        emit self->locationValidationFinished(generation);
        co_return;
    }
    QFuture<QList<std::pair<QString, bool>>> examining = QtConcurrent::run(
        [paths = normalized.pathsToCheck] { return checkPaths(paths, kCheckWidth, locationExists); });
    const QList<std::pair<QString, bool>> results = co_await examining;
    if (!self || token.isCancelled())
        co_return;
    self->applyLocationValidation(generation, results, normalized.snapshots);
    emit self->locationValidationFinished(generation);
}

void LinkStatusModel::applyLocationValidation(qint64 generation, const QList<std::pair<QString, bool>> &results,
                                              const QList<NormalizedLocationSnapshot> &snapshots)
{
    if (generation != this->generation())
        return;
    QHash<QString, bool> map = state().locationExistenceMap;
    bool mapChanged = false;
    QSet<QString> missing;
    for (const auto &[path, exists] : results) {
        const auto it = map.constFind(path);
        if (it == map.cend() || *it != exists) {
            map.insert(path, exists);
            mapChanged = true;
        }
        if (!exists)
            missing.insert(path);
    }
    if (mapChanged) {
        publish(&AutoRelinkViewState::locationExistenceMap, std::move(map), AutoRelinkField::locationExistenceMap);
        m_model.rebuildDerivedEntryLists();
    }
    if (missing.isEmpty())
        return;
    std::optional<QList<LinkStatusEntry>> rows = withoutMissingLocations(state().linkStatusEntries, snapshots, missing);
    if (!rows)
        return;
    m_model.setLinkStatusEntries(std::move(*rows));
    m_model.rebuildLinkStatusVolumeBars();
}

void LinkStatusModel::applyTargetExistence(qint64 generation, const QHash<QUuid, LinkResolutionState> &seen,
                                           const QSet<QString> &mountedNames, const std::optional<QString> &library)
{
    if (generation != this->generation() || seen.isEmpty())
        return;
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    // What the disk says of each row's target: there or not (a drive away
    // tells nothing of the file). Every row's, not only the changed ones':
    // the rows start from the page's marks, which may lag the record this
    // window wrote at its last opening.
    QList<LibrarySymlinkResolution::FileObservation> observed;
    bool changed = false;
    for (LinkStatusEntry &row : rows) {
        const auto found = seen.constFind(row.id);
        if (found == seen.cend())
            continue;
        // A kind of breakage the load found (a wrong type) stays: this check
        // tells only there, gone or away.
        if (row.resolutionState != LinkResolutionState::healthy && row.resolutionState != LinkResolutionState::missing
            && row.resolutionState != LinkResolutionState::unmounted)
            continue;
        if (*found != LinkResolutionState::unmounted)
            observed.append({row.id, row.currentTargetPath, *found == LinkResolutionState::healthy});
        if (*found == row.resolutionState)
            continue;
        row.resolutionState = *found;
        changed = true;
    }
    if (library && m_services.libraryStore)
        LibrarySymlinkResolution::recordFileLocations(*m_services.libraryStore, *library, observed, mountedNames);
    if (!changed)
        return;
    m_model.setLinkStatusEntries(std::move(rows));
    m_model.rebuildLinkStatusVolumeBars();
    m_model.markFixBrokenStale();
}

void LinkStatusModel::selectLocation(const QUuid &entryId, int index)
{
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    for (LinkStatusEntry &row : rows) {
        if (row.id == entryId) {
            // A copy proven to hold other content is not this file.
            if (index >= 0 && index < row.allLocations.size()
                && state().contentDifferingPaths.contains(normalizedLocationPath(row.allLocations[index].absolutePath)))
                return;
            row.selectedLocationIndex = index;
            m_model.setLinkStatusEntries(std::move(rows));
            break;
        }
    }
    m_model.rebuildLinkStatusVolumeBars();
    clearLastExecutionCounts();
}

bool LinkStatusModel::hasNonLocalExternalizeSource() const
{
    for (const LinkStatusEntry &row : state().linkStatusEntries) {
        if (!row.isOriginal || !isChanged(row))
            continue;
        // A volume that cannot say it is local may be a network share: the
        // network policy must be asked rather than skipped.
        if (platform::volumeInfo().volumeIsLocal(standardizedPath(row.file.url)) != std::optional<bool>(true))
            return true;
    }
    return false;
}

AllFilesDistribution LinkStatusModel::volumeDistribution(const AutoRelinkViewModel &model) const
{
    const AutoRelinkViewState &s = model.state();
    AllFilesDistribution distribution;
    distribution.items = s.relinkMode == RelinkMode::fixBroken ? fixBrokenVolumeDistribution(s)
                                                                : linkStatusVolumeDistribution(s, model.currentLibraryPath);
    distribution.denominator = int(distributionDenominator(s, distribution.items));
    return distribution;
}

// ---- execute ----

void LinkStatusModel::setRowStatus(const QUuid &id, const RelinkEntryStatus &status)
{
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    for (LinkStatusEntry &row : rows) {
        if (row.id == id) {
            row.status = status;
            m_model.setLinkStatusEntries(std::move(rows));
            return;
        }
    }
}

void LinkStatusModel::recordOutcome(const QUuid &id, const Outcome &outcome)
{
    QList<LinkStatusEntry> rows = state().linkStatusEntries;
    for (LinkStatusEntry &row : rows) {
        if (row.id != id)
            continue;
        if (!outcome.success) {
            row.status = RelinkEntryStatus::failed(outcome.message);
        } else {
            row.status = RelinkEntryStatus::of(RelinkEntryStatus::Kind::completed);
            row.currentLocationIndex = row.selectedLocationIndex;
            row.currentTargetPath = outcome.path;
            if (row.hasSelectedLocation()) {
                FileLocation &chosen = row.allLocations[row.selectedLocationIndex];
                row.currentVolumeName = chosen.volumeName;
                // A renamed copy is known by its new path from now on.
                chosen.absolutePath = outcome.path;
            }
        }
        m_model.setLinkStatusEntries(std::move(rows));
        return;
    }
}

QCoro::Task<std::optional<QString>> LinkStatusModel::renameCandidate(QString path, QString newName, qint64 size)
{
    QPointer<LinkStatusModel> self(this);
    const AutoRelinkViewModel::Services &services = m_model.services();
    const QList<PathRenameListener *> listeners = services.renameListeners;
    const RelinkFileOperations::RenameOutcome renamed =
        co_await services.fileOperations.renameExternalFile(path, newName, size);
    if (!self || !renamed.success)
        co_return std::nullopt;
    if (renamed.path != path) {
        for (PathRenameListener *listener : listeners)
            listener->pathRenamed(path, renamed.path);
    }
    co_return renamed.path;
}

QCoro::Task<bool> LinkStatusModel::renameBack(QString renamedPath, QString originalPath, qint64 size)
{
    // The change failed after the copy took the library's name: it gets its
    // own name back, so that a failed row leaves the disk as it found it.
    const QString ownName = fileNameOf(originalPath);
    const std::optional<QString> back = co_await renameCandidate(renamedPath, ownName, size);
    if (!back)
        logLine(QStringLiteral("⚠️ ") + kLinkStatusTag + QStringLiteral(" 이름 되돌리기 실패: ") + renamedPath);
    co_return back.has_value();
}

QCoro::Task<std::optional<double>> LinkStatusModel::measuredDuration(QString path, MediaKind kind)
{
    const QString key = standardizedPath(path);
    if (const auto record = GlobalFileMetadataCache::lookupRecord(key); record && record->metadata) {
        if (const auto duration = durationOf(*record->metadata))
            co_return duration;
    }
    if (kind == MediaKind::image)
        co_return std::nullopt;
    const auto &measure = m_model.services().measureDuration;
    const bool isVideo = kind == MediaKind::video;
    MediaMetadata measured;
    if (measure)
        measured = co_await measure(key, isVideo);
    else if (kind == MediaKind::video)
        measured = co_await MediaMetadataExtractor::extractVideoMetadata(key);
    else
        measured = co_await MediaMetadataExtractor::extractAudioMetadata(key);
    co_return durationOf(measured);
}

QCoro::Task<LinkStatusModel::Outcome> LinkStatusModel::externalize(LinkStatusEntry row, QString candidate,
                                                                    qint64 expectedSize, bool rename,
                                                                    bool allowDirectDelete)
{
    QPointer<LinkStatusModel> self(this);
    const QString failedKey = QStringLiteral("symlink_creation_failed");
    // The original goes only for a copy proven identical byte for byte; the
    // sampled fingerprint alone could miss a difference in the middle.
    QFuture<bool> comparing = QtConcurrent::run([original = row.file.url, candidate] {
        return haveIdenticalContent(original, candidate, CancellationToken::none());
    });
    const bool identical = co_await comparing;
    if (!self)
        co_return Outcome{};
    if (!identical) {
        logLine(QStringLiteral("⚠️ ") + kExternalizeTag + QStringLiteral(" 변환 실패: ") + row.file.name
                + QStringLiteral(" → contentMismatch"));
        co_return Outcome::failure(candidate, FileJobErrorCode::notVerified,
                                   sameFileFailureMessageKey(SameFileVerification::contentMismatch));
    }
    QString target = candidate;
    if (rename) {
        const std::optional<QString> renamed = co_await renameCandidate(candidate, row.file.name, expectedSize);
        if (!self)
            co_return Outcome{};
        if (!renamed)
            co_return Outcome::failure(candidate, FileJobErrorCode::renameFailed, failedKey);
        target = *renamed;
    }
    using Externalized = std::pair<ExternalizeResult, std::shared_ptr<FileOperationJournal>>;
    QFuture<Externalized> externalizing = QtConcurrent::run(
        [original = row.file.url, target, expectedSize, kind = row.file.mediaType, allowDirectDelete] {
            std::shared_ptr<FileOperationJournal> kept;
            ExternalizeResult result = rc::externalizeOriginalJournaled(
                original, target, expectedSize, kind, allowDirectDelete, kExternalizeTag, &kept);
            return Externalized{std::move(result), std::move(kept)};
        });
    const Externalized externalized = co_await externalizing;
    const ExternalizeResult &result = externalized.first;
    if (!self) {
        if (externalized.second)
            externalized.second->leaveForRecovery();
        co_return Outcome{};
    }
    if (result.outcome() == FileJobOutcome::succeeded) {
        Outcome done = Outcome::done(target);
        done.journal = externalized.second;
        co_return done;
    }
    logLine(QStringLiteral("⚠️ ") + kExternalizeTag + QStringLiteral(" 변환 실패: ") + row.file.name
            + QStringLiteral(" → ") + externalizeKindText(result.kind));
    // (No co_await inside a condition: GCC 12 destroys its awaited temporary twice.)
    const bool renamed = target != candidate;
    bool back = true;
    if (renamed)
        back = co_await self->renameBack(target, candidate, expectedSize);
    // Put back only when all of it is: the original from the trash, the
    // copy's own name.
    const bool putBack = back && result.kind != ExternalizeResult::Kind::restoreFailed
                         && (renamed || result.outcome() == FileJobOutcome::rolledBack);
    co_return Outcome::failure(candidate, result.errorCode(), failedKey,
                               putBack ? FileJobOutcome::rolledBack : FileJobOutcome::failed);
}

QCoro::Task<LinkStatusModel::Outcome> LinkStatusModel::applyLink(LinkStatusEntry row, QString candidate,
                                                                 qint64 expectedSize, bool rename)
{
    QPointer<LinkStatusModel> self(this);
    const QString failedKey = QStringLiteral("symlink_creation_failed");
    RelinkFileOperations &operations = m_model.services().fileOperations;
    const QString linkPath = row.file.url;
    // What the link reads as the copy is proven against its file: the link
    // is turned only while it still reads that.
    std::optional<QString> provenText;

    if (!row.file.isMissingReference) {
        provenText = platform::symbolicLinkDestination(linkPath);
        SameFileCheckInputs check;
        check.candidatePath = candidate;
        check.expectedName = row.file.name;
        check.expectedSize = expectedSize;
        check.currentTarget = LibrarySymlinkResolution::existingLinkTargetURL(linkPath);
        check.checkName = !rename;
        if (!check.currentTarget) {
            check.expectedDuration = row.file.missing().expectedDurationSeconds;
            if (!check.expectedDuration) {
                QFuture<std::optional<double>> reading =
                    QtConcurrent::run([linkPath] { return expectedDurationFromEventDatabase(linkPath); });
                check.expectedDuration = co_await reading;
            }
            if (!self)
                co_return Outcome{};
            if (check.expectedDuration && *check.expectedDuration > 0)
                check.measuredDuration = co_await measuredDuration(candidate, row.file.mediaType);
            if (!self)
                co_return Outcome{};
        }
        // The copy is proven before it is renamed: a copy that fails keeps
        // its name and place.
        QFuture<SameFileVerification> verifying = QtConcurrent::run([check] { return verifySameFile(check); });
        const SameFileVerification verdict = co_await verifying;
        if (!self)
            co_return Outcome{};
        if (verdict != SameFileVerification::same) {
            logLine(QStringLiteral("⚠️ ") + kLinkStatusTag + QStringLiteral(" 동일 파일 검증 실패(") + rawText(verdict)
                    + QStringLiteral("): ") + row.file.name);
            co_return Outcome::failure(candidate, FileJobErrorCode::notVerified, sameFileFailureMessageKey(verdict));
        }
    }
    QString target = candidate;
    if (rename) {
        const std::optional<QString> renamed = co_await renameCandidate(candidate, row.file.name, expectedSize);
        if (!self)
            co_return Outcome{};
        if (!renamed)
            co_return Outcome::failure(candidate, FileJobErrorCode::renameFailed, failedKey);
        target = *renamed;
    }
    QFuture<bool> applying = QtConcurrent::run([&operations, file = row.file, linkPath, target, provenText] {
        return file.isMissingReference ? operations.repointLibrarySymlink(file, target)
                                       : operations.swapSymlinkTarget(linkPath, provenText, target, kLinkStatusTag)
                                             == SymlinkSwapOutcome::swapped;
    });
    const bool applied = co_await applying;
    if (!self)
        co_return Outcome{};
    if (applied)
        co_return Outcome::done(target);
    // The link was never touched; a renamed copy that gets its name back
    // leaves the disk as it was before the row.
    const bool renamed = target != candidate;
    bool back = false;
    if (renamed)
        back = co_await self->renameBack(target, candidate, expectedSize);
    co_return Outcome::failure(candidate, FileJobErrorCode::linkFailed, failedKey,
                               back ? FileJobOutcome::rolledBack : FileJobOutcome::failed);
}

QCoro::Task<FileJobResult> LinkStatusModel::executeLinkStatusChanges(bool allowDirectDelete, RelinkMode mode)
{
    return executeLinkStatusChanges(allowDirectDelete, mode, FileJobControl{});
}

QCoro::Task<FileJobResult> LinkStatusModel::executeLinkStatusChanges(bool allowDirectDelete, RelinkMode mode,
                                                                     FileJobControl control)
{
    QPointer<LinkStatusModel> self(this);
    const QString trimmed = trimmedSearchText(state().searchText);
    QList<LinkStatusEntry> changed;
    for (const LinkStatusEntry &row : state().linkStatusEntries) {
        if (!isChanged(row) || !matchesSearch(row.file.name, trimmed))
            continue;
        if ((mode == RelinkMode::externalize && !row.isOriginal) || (mode == RelinkMode::mediaChange && row.isOriginal))
            continue;
        changed.append(row);
    }
    FileJobResult job;
    if (changed.isEmpty())
        co_return job;
    // Rows the run has not reached (the model went away) stay undone.
    const auto withUndone = [&] {
        for (const LinkStatusEntry &row : std::as_const(changed))
            if (!job.item(row.id))
                job.add(row.id, row.file.url, FileJobOutcome::undone);
        job.cancelled = job.count(FileJobOutcome::undone) > 0;
        return job;
    };

    const AutoRelinkViewModel::Services &services = m_model.services();
    auto suspension = std::make_unique<LinkChangeSuspension>(services.libraryWatcher, services.monitoredFolders);
    if (services.logEvent)
        services.logEvent(AnalyticsEvent::relinkLinkStatusExecuted,
                          {{QStringLiteral("changed_count"), int(changed.size())}});
    publish(&AutoRelinkViewState::isExecutingLinkStatus, true, AutoRelinkField::isExecutingLinkStatus);
    m_model.relinkActivity().beginLinkStatusProgress(changed.size());

    QList<ExecutableProbe> probes;
    for (const LinkStatusEntry &row : std::as_const(changed)) {
        if (row.hasSelectedLocation())
            probes.append({row.id, row.file, row.allLocations[row.selectedLocationIndex].absolutePath,
                           expectedSizeOf(row)});
    }
    QFuture<QHash<QUuid, CandidateExecutability>> probing = QtConcurrent::run([probes] { return probeAll(probes); });
    const QHash<QUuid, CandidateExecutability> probed = co_await probing;
    if (!self)
        co_return withUndone();

    qint64 done = 0;
    for (const LinkStatusEntry &row : std::as_const(changed)) {
        if (!control.isCancelled())
            control.report(done++, changed.size(), FileJobUnit::files, row.file.name);
        if (control.isCancelled()) {
            job.add(row.id, row.file.url, FileJobOutcome::undone); // not reached: as it was
            job.cancelled = true;
            continue;
        }
        if (!row.hasSelectedLocation()) {
            job.add(row.id, row.file.url, FileJobOutcome::skipped);
            continue;
        }
        const QString candidate = row.allLocations[row.selectedLocationIndex].absolutePath;
        const qint64 expectedSize = expectedSizeOf(row);
        const bool rename = row.selectedLocationIndex < row.allLocationModes.size()
                            && (row.allLocationModes[row.selectedLocationIndex] == CandidateMatchingMode::normalizedName
                                || row.allLocationModes[row.selectedLocationIndex] == CandidateMatchingMode::sizeTypeOnly);
        const auto known = probed.constFind(row.id);
        const CandidateExecutability executability = known != probed.cend()
                                                         ? *known
                                                         : probeExecutability(row.file, candidate, expectedSize);
        if (executability != CandidateExecutability::executable) {
            const FileJobError refused = FileJobError::keyed(FileJobErrorCode::notVerified, refusalMessageKey(executability));
            self->setRowStatus(row.id, RelinkEntryStatus::failed(refused.text));
            job.add(row.id, row.file.url, FileJobOutcome::failed, refused);
            self->m_model.relinkActivity().linkStatusItemCompleted();
            continue;
        }
        self->setRowStatus(row.id, RelinkEntryStatus::of(RelinkEntryStatus::Kind::relinking));
        Outcome outcome;
        if (row.isOriginal)
            outcome = co_await self->externalize(row, candidate, expectedSize, rename, allowDirectDelete);
        else
            outcome = co_await self->applyLink(row, candidate, expectedSize, rename);
        if (!self) {
            if (outcome.journal)
                outcome.journal->leaveForRecovery();
            co_return withUndone();
        }
        self->recordOutcome(row.id, outcome);
        if (outcome.journal)
            self->m_externalizeJournals.append(outcome.journal);
        job.add(row.id, row.file.url, outcome.outcome, outcome.error);
        self->m_model.relinkActivity().linkStatusItemCompleted();
    }

    if (!job.cancelled)
        control.report(changed.size(), changed.size(), FileJobUnit::files);
    self->m_model.relinkActivity().flushLinkStatusProgress();
    self->publish(&AutoRelinkViewState::isExecutingLinkStatus, false, AutoRelinkField::isExecutingLinkStatus);
    self->publish(&AutoRelinkViewState::selectedVolumeBarName, std::optional<QString>(),
                  AutoRelinkField::selectedVolumeBarName);
    self->m_model.rebuildLinkStatusVolumeBars();
    self->publish(&AutoRelinkViewState::lastExecutedCompletedCount,
                  completedLinkStatusCount(self->state().linkStatusEntries),
                  AutoRelinkField::lastExecutedCompletedCount);
    self->publish(&AutoRelinkViewState::lastExecutedFailedCount, failedLinkStatusCount(self->state().linkStatusEntries),
                  AutoRelinkField::lastExecutedFailedCount);
    suspension.reset();
    co_return job;
}

// ---- result ----

QList<std::shared_ptr<FileOperationJournal>> LinkStatusModel::takeExternalizeJournals()
{
    return std::exchange(m_externalizeJournals, {});
}

RelinkResult LinkStatusModel::makeLinkStatusRelinkResult() const
{
    RelinkResult result;
    for (const LinkStatusEntry &row : state().linkStatusEntries) {
        if (!row.status.is(RelinkEntryStatus::Kind::completed))
            continue;
        if (row.hasSelectedLocation())
            result.newTargetPaths.insert(row.id, row.allLocations[row.selectedLocationIndex].absolutePath);
        (row.isOriginal ? result.externalizedFileIds : result.relinkedFileIds).insert(row.id);
    }
    return result;
}

} // namespace rc
