#include "relink/AutoRelinkViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/Debouncer.h"
#include "core/ParallelMap.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "core/Throttler.h"
#include "core/VolumeEventService.h"
#include "mediafolders/FolderLookups.h"
#include "model/MediaFolderEventBus.h"
#include "model/VolumeNames.h"
#include "platform/MountedVolumes.h"
#include "relink/AllFilesDistribution.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/FixBrokenApply.h"
#include "relink/FixBrokenChoices.h"
#include "relink/FixBrokenLoad.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"
#include "storage/LibraryEventBus.h"

#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

using namespace std::chrono_literals;

} // namespace

AutoRelinkViewModel::AutoRelinkViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_relinkActivity(std::make_unique<RelinkActivityState>(m_services.clock)),
      m_fixBrokenLoad(std::make_unique<FixBrokenLoad>(*this)), m_fixBrokenApply(std::make_unique<FixBrokenApply>(*this))
{
    QPointer<AutoRelinkViewModel> self(this);
    m_relinkActivity->setOnRelinkProgressUpdate([self](qint64 completed, qint64 total, const QString &) {
        if (!self)
            return;
        self->publish(&AutoRelinkViewState::relinkProgress, Progress{completed, total}, AutoRelinkField::relinkProgress);
        self->refreshAllFilesDistribution();
    });
    m_relinkActivity->setOnLinkStatusProgressUpdate([self](qint64 completed, qint64 total, const QString &) {
        if (self)
            self->publish(&AutoRelinkViewState::linkStatusProgress, Progress{completed, total},
                          AutoRelinkField::linkStatusProgress);
    });
    makeSubscriptions();
}

AutoRelinkViewModel::~AutoRelinkViewModel()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    if (m_linkStatusValidationTask)
        m_linkStatusValidationTask->cancel();
}

int AutoRelinkViewModel::processorCount() const
{
    return m_services.activeProcessorCount ? m_services.activeProcessorCount() : QThread::idealThreadCount();
}

// ---- subscriptions ----

void AutoRelinkViewModel::makeSubscriptions()
{
    subscribeToIndexChanges();
    Clock &clock = m_services.clock;
    m_foldersInvalidatedDebounce = std::make_unique<Debouncer>(300ms, [this] {
        if (m_latestFoldersNonEmpty)
            setHasPendingIndexChange(true);
    }, clock);
    m_connections.append(connect(&m_services.page2Events, &MediaFolderEventBus::foldersInvalidated, this,
                                 [this](const QStringList &urls) {
                                     m_latestFoldersNonEmpty = !urls.isEmpty();
                                     m_foldersInvalidatedDebounce->schedule();
                                 }));
    m_analysisThrottle = std::make_unique<Throttler>(500ms, [this] { handleFolderAnalysisCompleted(m_latestAnalysedFolder); },
                                                     clock);
    m_connections.append(connect(&m_services.page2Events, &MediaFolderEventBus::analysisCompleted, this,
                                 [this](const QString &url, const FolderAnalysisResult &) {
                                     m_latestAnalysedFolder = url;
                                     m_analysisThrottle->trigger();
                                 }));
    // Every change after the value current now re-sorts, also a repeat.
    m_connections.append(connect(&m_services.preferences, &AppPreferences::mediaFileSortFieldChanged, this,
                                 [this] { resortLinkStatusEntries(); }));
    m_connections.append(connect(&m_services.preferences, &AppPreferences::mediaFileSortDirectionChanged, this,
                                 [this] { resortLinkStatusEntries(); }));
    m_storageThrottle = std::make_unique<Throttler>(500ms, [this] {
        if (currentLibraryPath && !currentLibraryPath->isEmpty() && *currentLibraryPath == m_latestStorageKey)
            refreshLinkMountStates();
    }, clock);
    m_connections.append(connect(&m_services.page1Events, &LibraryEventBus::storageUpdated, this,
                                 [this](const StorageUpdateEvent &event) {
                                     m_latestStorageKey = event.key;
                                     m_storageThrottle->trigger();
                                 }));
    m_volumeThrottle = std::make_unique<Throttler>(300ms, [this] { refreshLinkMountStates(); }, clock);
    for (auto signal : {&VolumeEventService::volumeMounted, &VolumeEventService::volumeUnmounted})
        m_connections.append(connect(&m_services.volumeEvents, signal, this, [this] { m_volumeThrottle->trigger(); }));
}

void AutoRelinkViewModel::subscribeToIndexChanges()
{
    if (!m_connections.isEmpty())
        return;
    m_indexChangeDebounce =
        std::make_unique<Debouncer>(300ms, [this] { setHasPendingIndexChange(true); }, m_services.clock);
    m_connections.append(connect(&m_services.page1Events, &LibraryEventBus::indexChanged, this,
                                 [this] { m_indexChangeDebounce->schedule(); }));
}

// ---- core ----

void AutoRelinkViewModel::setRelinkMode(RelinkMode mode)
{
    const bool changed = mode != m_state.relinkMode;
    publish(&AutoRelinkViewState::relinkMode, mode, AutoRelinkField::relinkMode);
    if (!changed)
        return;
    refreshAllFilesDistribution();
    if (mode == RelinkMode::fixBroken && m_fixBrokenNeedsReload) {
        m_fixBrokenNeedsReload = false;
        reloadBrokenFilesFromLinkStatus();
    }
}

void AutoRelinkViewModel::setLinkStatusEntries(QList<LinkStatusEntry> rows)
{
    publish(&AutoRelinkViewState::linkStatusEntries, std::move(rows), AutoRelinkField::linkStatusEntries);
    publish(&AutoRelinkViewState::cachedLinkStatusCounts,
            computeLinkStatusCounts(m_state.linkStatusEntries, m_state.searchText),
            AutoRelinkField::cachedLinkStatusCounts);
    publish(&AutoRelinkViewState::cachedTab1FilteredEntries,
            tab1FilteredEntries(m_state.linkStatusEntries, m_state.tab1StatusFilter),
            AutoRelinkField::cachedTab1FilteredEntries);
    rebuildDerivedEntryLists();
}

void AutoRelinkViewModel::setSearchText(const QString &text)
{
    if (text == m_state.searchText)
        return;
    publish(&AutoRelinkViewState::searchText, text, AutoRelinkField::searchText);
    publish(&AutoRelinkViewState::cachedLinkStatusCounts,
            computeLinkStatusCounts(m_state.linkStatusEntries, m_state.searchText),
            AutoRelinkField::cachedLinkStatusCounts);
    rebuildExternalizeVolumeBars();
    rebuildLinkStatusVolumeBars();
}

void AutoRelinkViewModel::setTab1StatusFilter(const QSet<Tab1DisplayState> &filter)
{
    publish(&AutoRelinkViewState::tab1StatusFilter, filter, AutoRelinkField::tab1StatusFilter);
    publish(&AutoRelinkViewState::cachedTab1FilteredEntries, tab1FilteredEntries(m_state.linkStatusEntries, filter),
            AutoRelinkField::cachedTab1FilteredEntries);
}

void AutoRelinkViewModel::setHasPendingIndexChange(bool pending)
{
    publish(&AutoRelinkViewState::hasPendingIndexChange, pending, AutoRelinkField::hasPendingIndexChange);
}

void AutoRelinkViewModel::setLinkStatusFlags(bool loading, bool executing)
{
    publish(&AutoRelinkViewState::isLoadingLinkStatus, loading, AutoRelinkField::isLoadingLinkStatus);
    publish(&AutoRelinkViewState::isExecutingLinkStatus, executing, AutoRelinkField::isExecutingLinkStatus);
}

void AutoRelinkViewModel::rebuildDerivedEntryLists()
{
    publish(&AutoRelinkViewState::cachedMediaChangeEntries,
            mediaChangeEntries(m_state.linkStatusEntries, m_state.locationExistenceMap),
            AutoRelinkField::cachedMediaChangeEntries);
    publish(&AutoRelinkViewState::cachedExternalizeEntries, externalizeEntries(m_state.linkStatusEntries),
            AutoRelinkField::cachedExternalizeEntries);
    publish(&AutoRelinkViewState::cachedOriginalEntries, originalEntries(m_state.linkStatusEntries),
            AutoRelinkField::cachedOriginalEntries);
    rebuildExternalizeVolumeBars();
    refreshAllFilesDistribution();
}

void AutoRelinkViewModel::refreshAllFilesDistribution()
{
    const AllFilesDistribution d = m_linkStatus ? m_linkStatus->volumeDistribution(*this) : allFilesDistribution(m_state);
    publish(&AutoRelinkViewState::cachedAllFilesDistribution, d.items, AutoRelinkField::cachedAllFilesDistribution);
    publish(&AutoRelinkViewState::cachedDistributionDenom, d.denominator, AutoRelinkField::cachedDistributionDenom);
}

void AutoRelinkViewModel::reloadBrokenFilesFromLinkStatus()
{
    if (m_state.linkStatusEntries.isEmpty())
        return;
    QList<FCPMediaFile> files;
    QSet<QUuid> broken;
    QSet<QUuid> unmounted;
    for (const LinkStatusEntry &row : std::as_const(m_state.linkStatusEntries)) {
        if (row.isOriginal)
            continue;
        files.append(row.file);
        if (row.file.isMissingReference) {
            broken.insert(row.id);
            continue;
        }
        switch (row.resolutionState) {
        case LinkResolutionState::healthy:
            break;
        case LinkResolutionState::unmounted:
            unmounted.insert(row.id);
            break;
        case LinkResolutionState::missing:
        case LinkResolutionState::incompatible:
        case LinkResolutionState::ambiguous:
            broken.insert(row.id);
            break;
        }
    }
    loadBrokenFiles(files, broken, unmounted);
}

// ---- link-status rows ----

std::optional<MediaFolder> AutoRelinkViewModel::mediaFolderContaining(const QString &path) const
{
    if (!m_services.mediaFolders)
        return std::nullopt;
    return folderContainingPath(m_services.mediaFolders(), path);
}

void AutoRelinkViewModel::refreshFolderOfMissingLocation(const QUuid &folderId, const QSet<QString> &recheck)
{
    emit m_services.page2Events.folderNeedsRefresh(folderId);
    validateLinkStatusLocations(m_linkStatusLoadGeneration, recheck);
}

void AutoRelinkViewModel::validateLinkStatusLocations(qint64 generation, const QSet<QString> &recheck)
{
    if (currentStoredFileExistence && !currentStoredFileExistence->isEmpty()) {
        QHash<QString, bool> seeded = m_state.locationExistenceMap;
        bool entered = false;
        for (auto it = currentStoredFileExistence->cbegin(); it != currentStoredFileExistence->cend(); ++it) {
            if (seeded.contains(it.key()) || recheck.contains(it.key()))
                continue;
            if (it.value() == FileExistenceState::healthy) {
                seeded.insert(it.key(), true);
                entered = true;
            } else if (it.value() == FileExistenceState::missing) {
                seeded.insert(it.key(), false);
                entered = true;
            }
        }
        if (entered) {
            publish(&AutoRelinkViewState::locationExistenceMap, seeded, AutoRelinkField::locationExistenceMap);
            rebuildDerivedEntryLists();
        }
    }
    if (m_linkStatus) {
        QSet<QString> skip(m_state.locationExistenceMap.keyBegin(), m_state.locationExistenceMap.keyEnd());
        skip.subtract(recheck);
        cancelLinkStatusValidation();
        m_linkStatusValidationTask = m_linkStatus->startLocationValidation(*this, generation, skip);
        return;
    }
    QList<QString> paths;
    for (const LinkStatusEntry &row : std::as_const(m_state.linkStatusEntries)) {
        paths.append(row.currentTargetPath);
        for (const FileLocation &location : row.allLocations)
            paths.append(location.absolutePath);
    }
    QSet<QString> known(m_state.locationExistenceMap.keyBegin(), m_state.locationExistenceMap.keyEnd());
    known.subtract(recheck);
    if (m_linkStatusValidationTask)
        m_linkStatusValidationTask->cancel();
    CancellationToken token;
    m_linkStatusValidationTask = token;
    runLocationValidation(paths, known, generation, token); // detached; holds the model weakly
}

void AutoRelinkViewModel::cancelLinkStatusValidation()
{
    if (m_linkStatusValidationTask)
        m_linkStatusValidationTask->cancel();
}

QCoro::Task<> AutoRelinkViewModel::runLocationValidation(QList<QString> paths, QSet<QString> known,
                                                         qint64 generation, CancellationToken token)
{
    QPointer<AutoRelinkViewModel> self(this);
    QFuture<QStringList> collecting = QtConcurrent::run([paths, known] {
        QStringList unknown;
        QSet<QString> seen;
        for (const QString &path : paths) {
            if (path.isEmpty())
                continue;
            const QString std = standardizedPath(path);
            if (!known.contains(std) && !seen.contains(std)) {
                seen.insert(std);
                unknown.append(std);
            }
        }
        return unknown;
    });
    const QStringList unknown = co_await collecting;
    QHash<QString, bool> answers;
    if (!unknown.isEmpty() && !token.isCancelled()) {
        // At most 8 existence tests at a time: a network volume answers slowly.
        auto pool = std::make_shared<QThreadPool>();
        pool->setMaxThreadCount(8);
        QFuture<QList<bool>> tests = parallelMappedInBackground(
            unknown, [](const QString &path) { return QFileInfo::exists(path); }, pool.get());
        const QList<bool> exists = co_await tests;
        for (qsizetype i = 0; i < unknown.size(); ++i)
            answers.insert(unknown[i], exists.value(i));
    }
    if (!self || token.isCancelled())
        co_return;
    if (generation == self->m_linkStatusLoadGeneration && !answers.isEmpty()) {
        QHash<QString, bool> merged = self->m_state.locationExistenceMap;
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            merged.insert(it.key(), it.value());
        self->publish(&AutoRelinkViewState::locationExistenceMap, merged, AutoRelinkField::locationExistenceMap);
        self->rebuildDerivedEntryLists();
        self->publish(&AutoRelinkViewState::linkStatusEntries, self->m_state.linkStatusEntries,
                      AutoRelinkField::linkStatusEntries);
    }
    emit self->locationValidationFinished(generation);
}

void AutoRelinkViewModel::handleFolderAnalysisCompleted(const QString &folderPath)
{
    if (folderPath.isEmpty())
        return;
    const QString folder = standardizedPath(folderPath);
    const QString prefix = folder + u'/';
    QSet<QString> recheck;
    for (const LinkStatusEntry &row : std::as_const(m_state.linkStatusEntries)) {
        for (const FileLocation &location : row.allLocations) {
            const QString path = standardizedPath(location.absolutePath);
            if (path == folder || path.startsWith(prefix))
                recheck.insert(path);
        }
    }
    if (!recheck.isEmpty())
        validateLinkStatusLocations(m_linkStatusLoadGeneration, recheck);
}

void AutoRelinkViewModel::refreshLinkMountStates()
{
    if (m_state.linkStatusEntries.isEmpty() || m_state.isLoadingLinkStatus || m_state.isExecutingLinkStatus
        || m_state.isRelinking)
        return;
    const QSet<QString> mounted = mountedVolumeNames();
    publish(&AutoRelinkViewState::cachedMountedVolumeNames, mounted, AutoRelinkField::cachedMountedVolumeNames);
    QList<LinkStatusEntry> rows = m_state.linkStatusEntries;
    bool changed = false;
    for (LinkStatusEntry &row : rows) {
        if (row.isOriginal || !row.file.symlinkTarget)
            continue;
        const QString target = resolveSymlinkDestinationPath(*row.file.symlinkTarget, row.file.url);
        LinkResolutionState next = row.resolutionState;
        if (!platform::isPathVolumeMounted(target, mounted))
            next = LinkResolutionState::unmounted;
        else if (row.resolutionState == LinkResolutionState::unmounted)
            next = LinkResolutionState::healthy;
        if (next != row.resolutionState) {
            row.resolutionState = next;
            changed = true;
        }
    }
    if (!changed)
        return;
    setLinkStatusEntries(rows);
    rebuildLinkStatusVolumeBars();
    markFixBrokenStale();
}

void AutoRelinkViewModel::rebuildLinkStatusVolumeBars()
{
    refreshAllFilesDistribution();
    publish(&AutoRelinkViewState::cachedLinkStatusVolumeBarItems,
            linkStatusVolumeBars(m_state.cachedMediaChangeEntries, m_state.searchText, mountedVolumeNames()),
            AutoRelinkField::cachedLinkStatusVolumeBarItems);
}

void AutoRelinkViewModel::rebuildExternalizeVolumeBars()
{
    publish(&AutoRelinkViewState::cachedExternalizeVolumeBarItems,
            m_state.cachedExternalizeEntries.isEmpty()
                ? QList<VolumeBarItem>{}
                : externalizeVolumeBars(m_state.cachedExternalizeEntries, m_state.searchText, mountedVolumeNames()),
            AutoRelinkField::cachedExternalizeVolumeBarItems);
}

void AutoRelinkViewModel::resortLinkStatusEntries()
{
    if (m_state.linkStatusEntries.isEmpty())
        return;
    QList<LinkStatusEntry> rows = m_state.linkStatusEntries;
    sortLinkStatusEntries(rows, m_services.preferences.mediaFileSortField(),
                          m_services.preferences.mediaFileSortDirection());
    setLinkStatusEntries(rows);
}

ExternalizeSummary AutoRelinkViewModel::externalizeSummary() const
{
    return rc::externalizeSummary(m_state.cachedExternalizeEntries, m_state.cachedOriginalEntries, m_state.searchText);
}

int AutoRelinkViewModel::allFilesDistributionTotal() const
{
    int total = 0;
    for (const VolumeDistributionItem &item : m_state.cachedAllFilesDistribution)
        total += item.currentCount;
    return total;
}

// ---- fix broken ----

void AutoRelinkViewModel::loadBrokenFiles(const QList<FCPMediaFile> &files, const QSet<QUuid> &brokenIds,
                                          const QSet<QUuid> &unmountedIds)
{
    m_fixBrokenLoad->loadBrokenFiles(files, brokenIds, unmountedIds);
}

void AutoRelinkViewModel::loadCandidateDurations()
{
    m_fixBrokenLoad->loadCandidateDurations();
}

void AutoRelinkViewModel::markFixBrokenStale()
{
    if (m_state.relinkMode == RelinkMode::fixBroken)
        reloadBrokenFilesFromLinkStatus();
    else if (!m_state.entries.isEmpty())
        m_fixBrokenNeedsReload = true;
}

QCoro::Task<FileJobResult> AutoRelinkViewModel::applyFixBroken(FileJobControl job)
{
    return m_fixBrokenApply->applyFixBroken(std::move(job));
}

QCoro::Task<FileJobResult> AutoRelinkViewModel::applyFixBroken()
{
    return applyFixBroken(FileJobControl{});
}

RelinkResult AutoRelinkViewModel::fixBrokenRelinkResult() const
{
    return m_fixBrokenApply->relinkResult();
}

// ---- fix broken: choices ----

bool AutoRelinkViewModel::isAttributeMatch(const RelinkEntry &row, const AlternativeCandidate &candidate) const
{
    return rc::isAttributeMatch(row, candidate, m_state.candidateDurations);
}

void AutoRelinkViewModel::afterChoiceChange()
{
    rebuildFixBrokenVolumeBars();
    refreshAllFilesDistribution();
    // A new choice: the counts of what is prepared come back.
    if (m_state.lastRelinkCompletedCount < 1 && m_state.lastRelinkFailedCount < 1)
        return;
    publish(&AutoRelinkViewState::lastRelinkCompletedCount, 0, AutoRelinkField::lastRelinkCompletedCount);
    publish(&AutoRelinkViewState::lastRelinkFailedCount, 0, AutoRelinkField::lastRelinkFailedCount);
}

void AutoRelinkViewModel::selectRecoveryVolume(const QString &volume)
{
    QList<RelinkEntry> rows = m_state.entries;
    if (rc::selectRecoveryVolume(rows, volume, m_state.searchText, m_state.locationExistenceMap))
        publishEntries(rows);
    publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(volume),
            AutoRelinkField::selectedRecoveryVolumeName);
    afterChoiceChange();
}

void AutoRelinkViewModel::clearRecoveryVolume()
{
    QList<RelinkEntry> rows = m_state.entries;
    if (clearChoices(rows, m_state.searchText))
        publishEntries(rows);
    publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(),
            AutoRelinkField::selectedRecoveryVolumeName);
    afterChoiceChange();
}

void AutoRelinkViewModel::selectAlternative(const QUuid &rowId, int index)
{
    for (qsizetype i = 0; i < m_state.entries.size(); ++i) {
        if (m_state.entries[i].id != rowId)
            continue;
        if (index < 0 || index >= m_state.entries[i].alternatives.size())
            return;
        m_state.entries[i].selectedAlternativeIndex = index;
        emit stateChanged(AutoRelinkField::entries);
        publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(),
                AutoRelinkField::selectedRecoveryVolumeName);
        afterChoiceChange();
        return;
    }
}

void AutoRelinkViewModel::keepBroken(const QUuid &rowId)
{
    for (qsizetype i = 0; i < m_state.entries.size(); ++i) {
        if (m_state.entries[i].id != rowId)
            continue;
        if (!m_state.entries[i].selectedAlternativeIndex)
            return;
        m_state.entries[i].selectedAlternativeIndex.reset();
        emit stateChanged(AutoRelinkField::entries);
        publish(&AutoRelinkViewState::selectedRecoveryVolumeName, std::optional<QString>(),
                AutoRelinkField::selectedRecoveryVolumeName);
        afterChoiceChange();
        return;
    }
}

void AutoRelinkViewModel::setFixBrokenMatchedOnly(bool matchedOnly)
{
    const bool changed = matchedOnly != m_state.fixBrokenMatchedOnly;
    publish(&AutoRelinkViewState::fixBrokenMatchedOnly, matchedOnly, AutoRelinkField::fixBrokenMatchedOnly);
    if (changed)
        afterChoiceChange();
}

void AutoRelinkViewModel::rebuildFixBrokenVolumeBars()
{
    publish(&AutoRelinkViewState::cachedFixBrokenVolumeBarItems,
            fixBrokenVolumeBars(m_state.entries, m_state.searchText, m_state.fixBrokenMatchedOnly,
                                m_state.candidateDurations, m_state.locationExistenceMap, mountedVolumeNames()),
            AutoRelinkField::cachedFixBrokenVolumeBarItems);
}

void AutoRelinkViewModel::setEntriesForTesting(QList<RelinkEntry> rows, const QHash<QString, bool> &existence)
{
    publish(&AutoRelinkViewState::locationExistenceMap, existence, AutoRelinkField::locationExistenceMap);
    publishEntries(std::move(rows));
}

void AutoRelinkViewModel::publishEntries(QList<RelinkEntry> entries)
{
    publish(&AutoRelinkViewState::entries, std::move(entries), AutoRelinkField::entries);
}

} // namespace rc
