// After files moved: the re-pointing of every stored library's links to
// their new places and the follow-up of each changed library (media folders,
// cross-library index, snapshots), which waits while the stores are not ready.
#include "pages/management/Page3RelinkFollowUp.h"

#include "core/EventLoopTurn.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/FileTransferService.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "core/JsonCoding.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace rc {
namespace {

const QString kRelinkTag = QStringLiteral("[ExternalToExternal.autoRelink]");
constexpr std::chrono::milliseconds kFollowUpRetryInterval{2000};

} // namespace

Page3RelinkFollowUp::Page3RelinkFollowUp(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

QCoro::Task<Page3RelinkFollowUp::AutoRelinkOutcome>
Page3RelinkFollowUp::relinkOtherLibraries(QList<QPair<QString, QString>> mapping, QString excludedLibraryPath,
                                     QStringList movedSources, QString logTag)
{
    QPointer<Page3RelinkFollowUp> self(this);
    AutoRelinkOutcome outcome =
        co_await autoRelink(std::move(mapping), std::move(excludedLibraryPath), std::move(logTag));
    if (!self)
        co_return outcome;
    for (const AutoRelinkOutcome::LibraryUpdate &update : std::as_const(outcome.libraryUpdates)) {
        co_await propagateLibraryUpdate(update, movedSources);
        if (!self)
            co_return outcome;
    }
    co_return outcome;
}

QCoro::Task<Page3RelinkFollowUp::AutoRelinkOutcome>
Page3RelinkFollowUp::autoRelink(QList<QPair<QString, QString>> mapping, QString excludedLibraryPath, QString logTag)
{
    QPointer<Page3RelinkFollowUp> self(this);
    // Keys as the links are compared: standardized, no link resolved, the
    // letter case kept; a later move of the same old path wins.
    QHash<QString, qsizetype> position;
    QList<QPair<QString, QString>> moves;
    for (const auto &[oldPath, newPath] : std::as_const(mapping)) {
        const QString key = resolveSymlinkDestinationPath(oldPath);
        if (const auto at = position.constFind(key); at != position.cend()) {
            moves[*at].second = newPath;
        } else {
            position.insert(key, moves.size());
            moves.append({key, newPath});
        }
    }
    // The scan reads the whole store (waiting for its file when needed) and
    // swaps the links on a worker; every stored library counts, the selected
    // one too, since its links reach the moved files as well.
    const QString tag = logTag.isEmpty() ? kRelinkTag : logTag;
    const FileTransferService::OtherLibrarySymlinkUpdateResult swapped =
        co_await m_services.transferService.updateOtherLibrarySymlinks(moves, excludedLibraryPath,
                                                                       CancellationToken::none(), tag);
    AutoRelinkOutcome outcome;
    if (!self)
        co_return outcome;

    QStringList libraries = swapped.updatedByLibrary.keys();
    for (auto it = swapped.failedSwapsByLibrary.cbegin(); it != swapped.failedSwapsByLibrary.cend(); ++it)
        if (!swapped.updatedByLibrary.contains(it.key()))
            libraries.append(it.key());
    std::sort(libraries.begin(), libraries.end());
    for (const QString &libraryPath : std::as_const(libraries)) {
        // One library per turn of the event loop: a record of 20,000 links
        // takes a few milliseconds to patch, ten of them would hold the
        // window.
        QCoro::Task<> turn = eventLoopTurn();
        co_await turn;
        if (!self)
            co_return outcome;
        // The record held now, not the one the scan read: a save made while
        // the links were swapped stays, and only the swapped links change.
        const std::optional<StoredLibraryData> current = m_services.libraryStore.libraryData(libraryPath);
        const QList<QPair<QUuid, QString>> updates = swapped.updatedByLibrary.value(libraryPath);
        const auto failed = swapped.failedSwapsByLibrary.value(libraryPath);
        for (const auto &failure : failed)
            outcome.failures.append({libraryPath, failure.linkPath, failure.newTarget, failure.leadsNowhere && current,
                                     failure.changedMeanwhile});
        if (!current || !current->symbolicLinkFiles)
            continue;
        QHash<QUuid, QString> newTargets;
        for (const auto &[fileId, target] : updates)
            newTargets.insert(fileId, target);
        QSet<QUuid> leadsNowhere;
        for (const auto &failure : failed)
            if (failure.leadsNowhere)
                leadsNowhere.insert(failure.fileId);
        StoredLibraryData record = *current;
        QList<FCPMediaFile> links = *record.symbolicLinkFiles;
        QSet<QString> broken = record.brokenSymlinkIds.value_or(QSet<QString>());
        qint64 turned = 0, newlyBroken = 0;
        QSet<QString> newPlaces;
        for (FCPMediaFile &link : links) {
            if (const auto target = newTargets.constFind(link.id); target != newTargets.cend()) {
                link.symlinkTarget = *target;
                newPlaces.insert(*target);
                ++turned;
            } else if (leadsNowhere.contains(link.id)) {
                if (!broken.contains(json::uuidText(link.id))) {
                    broken.insert(json::uuidText(link.id));
                    ++newlyBroken;
                }
            }
        }
        if (turned == 0 && newlyBroken == 0)
            continue;
        record.version = StoredLibraryData::kCurrentVersion;
        record.symbolicLinkFiles = links;
        if (newlyBroken > 0) {
            record.brokenSymlinkIds = broken;
            if (record.validSymlinkCount)
                record.validSymlinkCount = std::max<qint64>(0, *record.validSymlinkCount - newlyBroken);
        }
        m_services.libraryStore.saveLibraryData(libraryPath, record);
        emit m_services.eventBus.storageUpdated(
            StorageUpdateEvent{libraryPath, record, StorageUpdateSource::page1Auto});
        if (!self)
            co_return outcome;
        if (turned == 0)
            continue;
        outcome.relinkedCount += turned;
        outcome.libraryUpdates.append({current->info.url, *current, record, newPlaces.values()});
    }
    co_return outcome;
}

bool Page3RelinkFollowUp::isLibraryFollowUpReady() const
{
    if (m_followUpReady)
        return m_followUpReady();
    return m_services.areStoresRestored && m_services.areStoresRestored() && m_services.crossAnalysis.isIndexReady();
}

void Page3RelinkFollowUp::setLibraryFollowUpReadiness(std::function<bool()> isReady)
{
    m_followUpReady = std::move(isReady);
}

QCoro::Task<> Page3RelinkFollowUp::propagateLibraryUpdate(AutoRelinkOutcome::LibraryUpdate update,
                                                          QStringList movedSources)
{
    // The snapshots name the old places whatever else waits.
    m_services.page3Snapshots.removeSnapshot(update.libraryURL);
    m_services.relinkSnapshots.removeSnapshot(update.libraryURL);
    if (!isLibraryFollowUpReady()) {
        // Skipping it would leave the media folders and the index at the old
        // places for good: it waits until the stores are ready.
        m_deferredFollowUps.append({std::move(update), std::move(movedSources)});
        scheduleFollowUpRetry();
        co_return;
    }
    co_await runLibraryFollowUp(std::move(update), std::move(movedSources));
}

QCoro::Task<> Page3RelinkFollowUp::runLibraryFollowUp(AutoRelinkOutcome::LibraryUpdate update,
                                                      QStringList movedSources)
{
    QPointer<Page3RelinkFollowUp> self(this);
    // The record's follow-up updates the index and invalidates the folders.
    if (m_services.syncAddedFiles) {
        co_await m_services.syncAddedFiles(update.libraryURL, update.newData, update.oldData,
                                           update.newExternalPaths, movedSources);
    } else {
        co_await m_services.crossAnalysis.updateIndex(update.libraryURL, update.newData);
    }
    if (!self)
        co_return;
    emit m_services.eventBus.indexChanged(update.libraryURL);
    m_services.page3Snapshots.removeSnapshot(update.libraryURL);
    m_services.relinkSnapshots.removeSnapshot(update.libraryURL);
}

QCoro::Task<> Page3RelinkFollowUp::recordsDurable()
{
    QPointer<Page3RelinkFollowUp> self(this);
    while (!m_deferredFollowUps.isEmpty()) {
        co_await qCoro(this, &Page3RelinkFollowUp::deferredFollowUpsRetried);
        if (!self)
            co_return;
    }
    co_await m_services.libraryStore.flushPendingPersist();
    if (!self)
        co_return;
    QFuture<void> page3 = m_services.page3Snapshots.fileWorkDone();
    co_await page3;
    QFuture<void> relink = m_services.relinkSnapshots.fileWorkDone();
    co_await relink;
}

namespace {

QCoro::Task<> closeOnceDurable(QPointer<Page3RelinkFollowUp> followUp, std::shared_ptr<FileOperationJournal> journal)
{
    if (followUp)
        co_await followUp->recordsDurable();
    // A follow-up gone with its page (the end of the process) leaves the
    // journal to the next start, which takes the records where it leads.
    if (followUp)
        journal->close();
    else
        journal->leaveForRecovery();
}

} // namespace

void Page3RelinkFollowUp::closeWhenDurable(std::shared_ptr<FileOperationJournal> journal)
{
    if (!journal)
        return;
    closeOnceDurable(QPointer<Page3RelinkFollowUp>(this), std::move(journal)); // detached
}

void Page3RelinkFollowUp::scheduleFollowUpRetry()
{
    if (m_followUpReady || m_followUpRetryScheduled)
        return;
    // The services' own stores: asked again a little later, and whenever the
    // start-up phase moves on.
    m_followUpRetryScheduled = true;
    QTimer::singleShot(kFollowUpRetryInterval, this, [this] {
        m_followUpRetryScheduled = false;
        retryDeferredFollowUps();
    });
}

QCoro::Task<> Page3RelinkFollowUp::retryDeferredFollowUps()
{
    QPointer<Page3RelinkFollowUp> self(this);
    if (m_retryingFollowUps)
        co_return;
    m_retryingFollowUps = true;
    while (!m_deferredFollowUps.isEmpty() && isLibraryFollowUpReady()) {
        DeferredFollowUp next = m_deferredFollowUps.takeFirst();
        co_await runLibraryFollowUp(std::move(next.update), std::move(next.movedSources));
        if (!self)
            co_return;
    }
    m_retryingFollowUps = false;
    if (!m_deferredFollowUps.isEmpty())
        scheduleFollowUpRetry();
    emit deferredFollowUpsRetried();
}

} // namespace rc
