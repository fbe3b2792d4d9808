// The library embed queue up to the start of a run: the queue of the selected
// library, the admission of dropped links with its refusals, the run button
// and the warning about other libraries before a move-and-delete run.
#include "pages/management/Page3EmbedQueue.h"

#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3TransferActivity.h"

#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "core/PublishedField.h"
#include "core/StandardizedPath.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/LibraryEmbedValidator.h"
#include "fileops/LinkingLibraries.h"
#include "fileops/SameFileIndex.h"
#include "storage/FCPLibraryStorageManager.h"
#include "platform/EntryIdentity.h"
#include "usage/FileDuplicationTracker.h"

#include <QFileInfo>
#include <QPointer>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <limits>

namespace rc {
namespace {

// The link's target as the queue resolves it (absolute as written, else
// against the link's folder), standardized.
QString embedTargetPath(const FCPMediaFile &file)
{
    return LibraryEmbedValidator::resolvedTargetURL(file).value_or(QString());
}

} // namespace

const QUuid &Page3EmbedQueue::embedQueueDestinationId()
{
    static const QUuid id(QStringLiteral("00000000-0000-0000-0000-00000000E0B0"));
    return id;
}

Page3EmbedQueue::Page3EmbedQueue(Services services, const Page3Library &library,
                                 const Page3DestinationFolders &folders, const Page3TransferActivity &activity,
                                 QObject *parent)
    : QObject(parent), m_services(services), m_library(library), m_folders(folders), m_activity(activity)
{
}

void Page3EmbedQueue::setLibraryEmbedState(std::optional<LibraryEmbedQueueState> state)
{
    publish(this, m_libraryEmbedState, std::move(state), &Page3EmbedQueue::libraryEmbedStateChanged);
}

void Page3EmbedQueue::setLibraryEmbedNotice(std::optional<QString> text)
{
    publishIfChanged(this, m_libraryEmbedNotice, std::move(text), &Page3EmbedQueue::libraryEmbedNoticeChanged);
}

void Page3EmbedQueue::setLibraryEmbedRejectSummary(std::optional<LibraryEmbedRejectSummary> summary)
{
    publish(this, m_libraryEmbedRejectSummary, std::move(summary), &Page3EmbedQueue::libraryEmbedRejectSummaryChanged);
}

void Page3EmbedQueue::setEmbedDeletionWarning(std::optional<EmbedDeletionWarning> warning)
{
    publish(this, m_embedDeletionWarning, std::move(warning), &Page3EmbedQueue::embedDeletionWarningChanged);
}

// ---- the queue of the selected library ----

void Page3EmbedQueue::refreshLibraryEmbedState()
{
    if (!m_library.selectedLibraryURL()) {
        setLibraryEmbedState(std::nullopt);
        return;
    }
    if (!m_library.storedData() || m_library.storedData()->info.url != *m_library.selectedLibraryURL())
        return;
    runLibraryEmbedStateRefresh(*m_library.selectedLibraryURL()); // detached
}

QCoro::Task<> Page3EmbedQueue::runLibraryEmbedStateRefresh(QString libraryURL)
{
    QPointer<Page3EmbedQueue> self(this);
    const QString name = QFileInfo(libraryURL).completeBaseName();
    const bool external = co_await LibraryEmbedValidator::usesExternalMediaStorage(libraryURL);
    if (!self || m_library.selectedLibraryURL() != libraryURL)
        co_return;
    LibraryEmbedQueueState state;
    if (m_libraryEmbedState && m_libraryEmbedState->libraryURL == libraryURL) {
        state = *m_libraryEmbedState;
    } else {
        state.libraryURL = libraryURL;
    }
    state.libraryDisplayName = name;
    state.mediaLocationIsInLibrary = !external;
    setLibraryEmbedState(std::move(state));
    emit queueMembershipChanged();
    emit libraryEmbedStateRefreshed(libraryURL);
}

QSet<QUuid> Page3EmbedQueue::libraryDestinationAssignedIds() const
{
    QSet<QUuid> ids;
    for (const TransferDestination &destination : m_folders.destinations())
        for (const TransferFileItem &item : destination.assignedFiles)
            ids.insert(item.id);
    if (m_libraryEmbedState)
        for (const LibraryEmbedQueueItem &item : m_libraryEmbedState->queue)
            ids.insert(item.id);
    return ids;
}

std::optional<QString> Page3EmbedQueue::embedDropRefusal() const
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::libraryToExternal)
        return localized(QStringLiteral("library_embed_busy_other_transfer"));
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary)
        return localized(QStringLiteral("library_embed_busy_self"));
    if (!m_libraryEmbedState)
        return localized(QStringLiteral("library_embed_subtitle_prompt"));
    if (!m_libraryEmbedState->mediaLocationIsInLibrary)
        return localized(QStringLiteral("library_embed_external_unsupported"));
    return std::nullopt;
}

QCoro::Task<> Page3EmbedQueue::checkEmbedDrop(QSet<QUuid> fileIds)
{
    QPointer<Page3EmbedQueue> self(this);
    if (const std::optional<QString> refusal = embedDropRefusal()) {
        setLibraryEmbedNotice(refusal);
        emit embedDropChecked();
        co_return;
    }
    const QString libraryURL = m_libraryEmbedState->libraryURL;
    const QSet<QUuid> excluded = libraryDestinationAssignedIds();
    // In the order of the page's list, not the set's hash order, so that a
    // drop of several rows queues them as the user saw them.
    QHash<QUuid, qsizetype> listed;
    for (qsizetype i = 0; i < m_library.flatFiles().size(); ++i)
        if (fileIds.contains(m_library.flatFiles()[i].id))
            listed.insert(m_library.flatFiles()[i].id, i);
    QList<FCPMediaFile> files;
    files.reserve(fileIds.size());
    for (const QUuid &id : std::as_const(fileIds))
        if (const auto found = m_library.fileByID().constFind(id); found != m_library.fileByID().cend())
            files.append(*found);
    std::stable_sort(files.begin(), files.end(), [&listed](const FCPMediaFile &a, const FCPMediaFile &b) {
        return listed.value(a.id, std::numeric_limits<qsizetype>::max())
             < listed.value(b.id, std::numeric_limits<qsizetype>::max());
    });
    // Whether each target is there (and where it leads) asks the disk: a
    // large drop from a network drive would hold the window.
    QFuture<QList<std::optional<LibraryEmbedValidator::RejectReason>>> checking =
        QtConcurrent::run([files, libraryURL, excluded] {
            QList<std::optional<LibraryEmbedValidator::RejectReason>> reasons;
            for (const FCPMediaFile &file : files)
                reasons.append(LibraryEmbedValidator::rejectReason(file, libraryURL, excluded));
            return reasons;
        });
    const QList<std::optional<LibraryEmbedValidator::RejectReason>> reasons = co_await checking;
    if (!self)
        co_return;
    // What changed meanwhile decides as it would have at the drop.
    if (const std::optional<QString> refusal = embedDropRefusal()) {
        setLibraryEmbedNotice(refusal);
        emit embedDropChecked();
        co_return;
    }
    if (m_libraryEmbedState->libraryURL != libraryURL) {
        emit embedDropChecked();
        co_return;
    }
    const QSet<QUuid> assignedNow = libraryDestinationAssignedIds();
    LibraryEmbedQueueState state = *m_libraryEmbedState;
    QHash<LibraryEmbedValidator::RejectReason, qint64> refused;
    QHash<LibraryEmbedValidator::RejectReason, QStringList> refusedNames;
    qint64 admitted = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        std::optional<LibraryEmbedValidator::RejectReason> reason = reasons[i];
        if (!reason && assignedNow.contains(files[i].id))
            reason = LibraryEmbedValidator::RejectReason::alreadyQueued;
        if (reason) {
            refused[*reason] += 1;
            refusedNames[*reason].append(files[i].name);
            continue;
        }
        state.queue.append(LibraryEmbedQueueItem::queued(files[i]));
        ++admitted;
    }
    if (admitted > 0) {
        setLibraryEmbedState(std::move(state));
        emit queueMembershipChanged();
    }
    // A file left out beside the ones queued is said too, by name and
    // reason: a queue that took three of four files must not look whole.
    if (refused.isEmpty()) {
        setLibraryEmbedNotice(std::nullopt);
        setLibraryEmbedRejectSummary(std::nullopt);
    } else if (admitted == 0 && refused.size() == 1) {
        setLibraryEmbedNotice(LibraryEmbedValidator::localizedMessage(refused.cbegin().key()));
        setLibraryEmbedRejectSummary(std::nullopt);
    } else {
        setLibraryEmbedNotice(std::nullopt);
        setLibraryEmbedRejectSummary(LibraryEmbedRejectSummary{refused, refusedNames});
    }
    emit embedDropChecked();
}

void Page3EmbedQueue::removeEmbedItems(const QSet<QUuid> &itemIds)
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary || !m_libraryEmbedState)
        return;
    LibraryEmbedQueueState state = *m_libraryEmbedState;
    state.queue.removeIf([&](const LibraryEmbedQueueItem &item) { return itemIds.contains(item.id); });
    setLibraryEmbedState(std::move(state));
    emit queueItemsRemoved(itemIds);
    emit queueMembershipChanged();
}

void Page3EmbedQueue::clearEmbedQueue()
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary || !m_libraryEmbedState)
        return;
    LibraryEmbedQueueState state = *m_libraryEmbedState;
    QSet<QUuid> ids;
    for (const LibraryEmbedQueueItem &item : std::as_const(state.queue))
        ids.insert(item.id);
    state.queue.clear();
    setLibraryEmbedState(std::move(state));
    emit queueItemsRemoved(ids);
    setLibraryEmbedNotice(std::nullopt);
    emit queueMembershipChanged();
}

void Page3EmbedQueue::dropFromQueue(const QSet<QUuid> &itemIds)
{
    // The embed queue is the running embed's list: left alone meanwhile.
    if (m_libraryEmbedState && m_activity.activeTransfer().kind != ActiveTransfer::Kind::externalToLibrary) {
        if (m_libraryEmbedState->queue.removeIf(
                [&](const LibraryEmbedQueueItem &item) { return itemIds.contains(item.id); })
            > 0)
            emit libraryEmbedStateChanged();
    }
}

// ---- the run button ----

bool Page3EmbedQueue::canExecuteLibraryEmbed() const
{
    return m_libraryEmbedState && !m_libraryEmbedState->queue.isEmpty() && m_libraryEmbedState->mediaLocationIsInLibrary
           && m_activity.activeTransfer().kind == ActiveTransfer::Kind::none;
}

void Page3EmbedQueue::executeLibraryEmbed()
{
    if (!canExecuteLibraryEmbed())
        return;
    setLibraryEmbedNotice(std::nullopt);
    if (m_libraryEmbedState->embedMode == LibraryEmbedMode::copy) {
        emit runRequested(*m_libraryEmbedState, std::nullopt);
        return;
    }
    runEmbedDeletionCheck(*m_libraryEmbedState); // detached
}

QCoro::Task<> Page3EmbedQueue::runEmbedDeletionCheck(LibraryEmbedQueueState state)
{
    QPointer<Page3EmbedQueue> self(this);
    EmbedDeletionWarning warning = co_await buildEmbedDeletionWarning(state);
    if (!self)
        co_return;
    // The queue may have been run or changed while the candidates were
    // looked at: the warning is shown only for the state it was built for.
    if (!canExecuteLibraryEmbed() || m_libraryEmbedState->libraryURL != state.libraryURL ||
        m_libraryEmbedState->embedMode != LibraryEmbedMode::moveAndDelete) {
        emit embedDeletionChecked();
        co_return;
    }
    if (warning.red.isEmpty() && warning.yellow.isEmpty())
        emit runRequested(*m_libraryEmbedState, std::nullopt);
    else
        setEmbedDeletionWarning(std::move(warning));
    emit embedDeletionChecked();
}

void Page3EmbedQueue::setDuplicateLocationsLookup(DuplicateLookup lookup)
{
    m_duplicateLocations = std::move(lookup);
}

QCoro::Task<EmbedDeletionWarning> Page3EmbedQueue::buildEmbedDeletionWarning(LibraryEmbedQueueState state)
{
    QPointer<Page3EmbedQueue> self(this);
    const QString libraryPath = state.libraryURL;
    struct Candidate {
        QString fileName, target;
        QSet<QString> indexedLibraries; // names the cross-library index gives
        QList<FileLocation> locations;
    };
    QList<Candidate> candidates;
    QSet<QString> targets;
    for (const LibraryEmbedQueueItem &item : std::as_const(state.queue)) {
        const FCPMediaFile &file = item.sourceFile;
        if (!file.symlinkTarget || file.symlinkTarget->isEmpty())
            continue;
        const QString target = embedTargetPath(file);
        targets.insert(target);
        // A library the index knows and the store does not (yet) still
        // counts.
        QSet<QString> indexed;
        for (const MediaSourceReference &reference :
             m_services.crossAnalysis.references(target).value_or(QList<MediaSourceReference>()))
            if (reference.matchType == MatchType::symlink && reference.libraryPath != libraryPath)
                indexed.insert(reference.libraryName);
        const QList<FileLocation> locations =
            m_duplicateLocations ? m_duplicateLocations(file.name, file.sizeBytes)
                                 : m_services.duplicates.locationsForKey(file.name, file.sizeBytes);
        candidates.append({file.name, target, indexed, locations});
    }
    // The libraries that link to a file are found as the deletion itself
    // finds them: every stored library's links as they stand on disk, in
    // any spelling, beside the one text the cross-library index keeps.
    FCPLibraryStorageManager::Records records = co_await m_services.libraryStore.allLibraryDataLoaded();
    if (!self)
        co_return EmbedDeletionWarning{};
    records.remove(libraryPath);
    // Which libraries link, and whether the first other copy is still
    // there, ask the disk.
    QFuture<EmbedDeletionWarning> judging = QtConcurrent::run([candidates, targets, state, records] {
        QStringList files;
        for (const Candidate &candidate : candidates)
            files.append(candidate.target);
        const LinkingLibraries linking = LinkingLibraries::find(records, files);
        EmbedDeletionWarning warning;
        warning.id = QUuid::createUuid();
        warning.libraryURL = state.libraryURL;
        warning.libraryDisplayName = state.libraryDisplayName;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const Candidate &candidate = candidates[i];
            QSet<QString> names = candidate.indexedLibraries;
            for (const QString &key : linking.byFile[i])
                names.insert(records.value(key).info.name);
            if (names.isEmpty())
                continue;
            QStringList libraries = names.values();
            std::sort(libraries.begin(), libraries.end());
            std::optional<QString> replacement;
            for (const FileLocation &location : candidate.locations) {
                // The file itself under another spelling (a linked folder)
                // is no copy: it goes with the deletion.
                if (location.isAvailable && location.absolutePath != candidate.target &&
                    platform::existsFollowingLinks(location.absolutePath) &&
                    !SameFileIndex::sameFile(location.absolutePath, candidate.target)) {
                    replacement = location.absolutePath;
                    break;
                }
            }
            const bool lost = !replacement || targets.contains(*replacement) ||
                              replacement->contains(QStringLiteral(".fcpbundle/"), Qt::CaseInsensitive);
            if (lost)
                warning.red.append({QUuid::createUuid(), candidate.fileName, candidate.target, libraries});
            else
                warning.yellow.append(
                    {QUuid::createUuid(), candidate.fileName, candidate.target, libraries, *replacement});
        }
        return warning;
    });
    co_return co_await judging;
}

void Page3EmbedQueue::confirmEmbedDeletionWarning()
{
    std::optional<EmbedDeletionWarning> answered = m_embedDeletionWarning;
    setEmbedDeletionWarning(std::nullopt);
    // Proceeding never deletes the only copy other libraries link to: the
    // red files are embedded and stay where they are.
    if (answered && canExecuteLibraryEmbed() && m_libraryEmbedState->embedMode == LibraryEmbedMode::moveAndDelete)
        emit runRequested(*m_libraryEmbedState, answered);
}

void Page3EmbedQueue::cancelEmbedDeletionWarning() { setEmbedDeletionWarning(std::nullopt); }

} // namespace rc
