#include "fileops/MediaDeletionService.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "fileops/SameFileIndex.h"
#include "model/UiText.h"
#include "core/StandardizedPath.h"
#include "core/UsageKeys.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryRemoval.h"
#include "platform/Trash.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/StorageFacade.h"

namespace rc {
namespace {

RefusingDeletionUsageCheck &refusingUsage()
{
    static RefusingDeletionUsageCheck check;
    return check;
}

MediaDeletionPrompts &silentPrompts()
{
    static MediaDeletionPrompts prompts;
    return prompts;
}

// Every file skipped, nothing asked: the deletion cannot start yet.
MediaDeletionService::DeletionResult refusedAsNotReady(const QStringList &files)
{
    MediaDeletionService::DeletionResult result;
    result.error = FileJobError{FileJobErrorCode::notReady, {}, {}};
    for (const QString &file : files)
        result.add({}, file, FileJobOutcome::skipped, result.error);
    return result;
}

// Why a file cannot go to the trash, for the question that follows.
QString noTrashReason(const QString &file)
{
    const QString drive = platform::volumeInfo().volumeName(file).value_or(QString());
    return drive.isEmpty() ? localized(QStringLiteral("delete_trash_unavailable_reason"))
                           : UiText::format(QStringLiteral("delete_trash_unavailable_reason_on %@"), {drive});
}

// Unknown counts as local.
bool isLocal(const QString &path)
{
    const auto local = platform::volumeInfo().volumeIsLocal(path);
    return !local || *local;
}

} // namespace

MediaDeletionService::DeletionResult MediaDeletionService::DeletionResult::declined(const QStringList &files)
{
    DeletionResult result;
    result.wasCancelled = true;
    result.cancelled = true;
    for (const QString &file : files)
        result.add({}, file, FileJobOutcome::undone);
    return result;
}

void MediaDeletionService::DeletionResult::deleted(const QString &file)
{
    deletedURLs.append(file);
    add({}, file, FileJobOutcome::succeeded);
}

void MediaDeletionService::DeletionResult::inUse(const QString &file)
{
    inUseURLs.append(file);
    add({}, file, FileJobOutcome::skipped,
        FileJobError::keyed(FileJobErrorCode::inUse, QStringLiteral("delete_media_in_use_message")));
}

void MediaDeletionService::DeletionResult::failed(const QString &file, platform::FileOperationError error)
{
    add({}, file, FileJobOutcome::failed, FileJobError{FileJobErrorCode::removeFailed, {}, error.description()});
    failures.append({file, std::move(error)});
}

void MediaDeletionService::DeletionResult::keptByPolicy(const QString &file)
{
    keptByPolicyURLs.append(file);
    add({}, file, FileJobOutcome::skipped,
        FileJobError::keyed(FileJobErrorCode::keptByPolicy, QStringLiteral("delete_kept_by_policy_title")));
}

MediaDeletionService::MediaDeletionService(Services services) : m_services(std::move(services)) {}

MediaDeletionPrompts &MediaDeletionService::prompts() const
{
    return m_services.prompts ? *m_services.prompts : silentPrompts();
}

QList<bool> MediaDeletionService::usedByStoredLibraries(const QStringList &files) const
{
    // Without the store no library's links can be read: each file counts as
    // used, not as free.
    if (!m_services.store)
        return QList<bool>(files.size(), true);
    QList<bool> used(files.size(), false);
    // By identity as well as by text, links and originals alike: another
    // spelling of the same file (a linked folder, a hard link) is the same
    // file, and the media folder scan enters library packages, so an original
    // can be listed under a media folder's spelling.
    const SameFileIndex index(files);
    const auto mark = [&used](const QList<qsizetype> &positions) {
        for (const qsizetype at : positions)
            used[at] = true;
    };
    const FCPLibraryStorageManager::Records records = m_services.store->allLibraryData();
    for (const StoredLibraryData &record : records) {
        for (const FCPMediaFile &link : record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            mark(index.positionsOfLinkTarget(link));
        for (const FCPMediaFile &original : record.originalFiles.value_or(QList<FCPMediaFile>()))
            mark(index.positionsOf(original.url));
    }
    return used;
}

MediaDeletionService::DeletionResult MediaDeletionService::refusedForUnknownUsage(const QStringList &files,
                                                                                 const UsageGaps &gaps) const
{
    // Nothing goes, and the user is told which libraries are unread.
    QStringList reasons;
    for (const UsageGap &gap : gaps)
        reasons.append(gap.text());
    prompts().showUsageUnknownAlert(reasons);
    DeletionResult result;
    result.error = FileJobError{FileJobErrorCode::notReady, QStringLiteral("usage_unknown_message"), reasons.join(u'\n')};
    for (const QString &file : files)
        result.add({}, file, FileJobOutcome::skipped, result.error);
    return result;
}

bool MediaDeletionService::isReady() const
{
    const DeletionUsageCheck &usage = m_services.usage ? *m_services.usage : refusingUsage();
    return m_services.isMainUIReady && m_services.isMainUIReady() && usage.isUsageReady();
}

UsageGaps MediaDeletionService::usageGaps() const
{
    UsageGaps gaps =
        (m_services.usage ? *m_services.usage : static_cast<const DeletionUsageCheck &>(refusingUsage())).usageGaps();
    // The stored records decide which files libraries use: a store file not
    // read whole lost libraries that may use any of them.
    if (m_services.store && m_services.store->lastReadWasIncomplete())
        gaps.append({UsageGap::Kind::libraryRecordsUnread,
                     storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName)), {}});
    return gaps;
}

QPair<QStringList, QStringList> MediaDeletionService::splitByUsage(const QStringList &files) const
{
    const DeletionUsageCheck &usage = m_services.usage ? *m_services.usage : refusingUsage();
    const QList<bool> stored = usedByStoredLibraries(files);
    QStringList used, free;
    for (qsizetype i = 0; i < files.size(); ++i)
        (stored[i] || usage.isInUseNow(files[i]) ? used : free).append(files[i]);
    return {used, free};
}

QCoro::Task<MediaDeletionService::DeletionResult> MediaDeletionService::deleteFiles(QStringList files, int context,
                                                                                   bool skipConfirmation,
                                                                                   bool permanentDelete)
{
    return deleteFiles(std::move(files), context, skipConfirmation, permanentDelete, FileJobControl{});
}

QCoro::Task<MediaDeletionService::DeletionResult> MediaDeletionService::deleteFiles(QStringList files, int context,
                                                                                   bool skipConfirmation,
                                                                                   bool permanentDelete,
                                                                                   FileJobControl job)
{
    const DeletionUsageCheck &usage = m_services.usage ? *m_services.usage : refusingUsage();
    if (files.isEmpty())
        co_return DeletionResult::empty();
    if (!isReady()) {
        // Nothing may go before the usage state is complete.
        co_return refusedAsNotReady(files);
    }

    // A file no known library uses may be used by one that is unread.
    if (const UsageGaps gaps = usageGaps(); !gaps.isEmpty())
        co_return refusedForUnknownUsage(files, gaps);

    const auto [used, free] = splitByUsage(files);
    if (!used.isEmpty()) {
        // Nothing goes, not even the free files: the job refuses as a whole.
        prompts().showInUseAlert(context);
        DeletionResult result;
        const QSet<QString> inUse(used.cbegin(), used.cend());
        for (const QString &file : files) {
            if (inUse.contains(file))
                result.inUse(file);
            else
                result.add({}, file, FileJobOutcome::skipped);
        }
        result.error = result.items.isEmpty() ? std::nullopt : result.itemAt(used.first())->error;
        co_return result;
    }

    QStringList toDelete, kept;
    for (const QString &file : free)
        (isLocal(file) || permanentDelete ? toDelete : kept).append(file);
    if (toDelete.isEmpty()) {
        if (!kept.isEmpty())
            prompts().showKeptByPolicyAlert(int(kept.size()));
        DeletionResult result;
        for (const QString &file : kept)
            result.keptByPolicy(file);
        co_return result;
    }

    if (!m_services.preferences) {
        // No policy to ask by: nothing goes.
        co_return refusedAsNotReady(files);
    }
    const bool anyRemote = std::any_of(toDelete.begin(), toDelete.end(), [](const QString &f) { return !isLocal(f); });
    // The askEachTime policy asks before anything on a network volume goes
    // for good, whatever else was asked before.
    AppPreferences &preferences = *m_services.preferences;
    const bool mustAskPermanent = anyRemote && preferences.nasDeletePolicy() == NASDeletePolicy::askEachTime;
    if (mustAskPermanent || (!skipConfirmation && preferences.askBeforeDeleteMedia())) {
        if (anyRemote) {
            // Each question named before it is awaited: GCC 12 destroys a
            // co_await expression's temporaries twice.
            QCoro::Task<bool> asking = prompts().confirmPermanentDeletion(int(toDelete.size()));
            const bool confirmed = co_await asking;
            if (!confirmed)
                co_return DeletionResult::declined(files);
        } else {
            QCoro::Task<MediaDeletionPrompts::Confirmation> asking = prompts().confirmDeletion(int(toDelete.size()));
            const MediaDeletionPrompts::Confirmation answer = co_await asking;
            if (!answer.confirmed)
                co_return DeletionResult::declined(files);
            if (answer.dontAskAgain)
                preferences.setAskBeforeDeleteMedia(false);
        }
    }

    DeletionResult result;
    for (const QString &file : kept)
        result.keptByPolicy(file);
    QStringList refusedByTrash;
    std::optional<QString> trashReason; // why the first of them cannot go to the trash
    // The list may be minutes old (the confirmation waited on the user): a
    // library may use a file by now. Nothing below yields to the event loop,
    // so the stored records cannot change between this check and the files'
    // deletion.
    if (const UsageGaps gaps = usageGaps(); !gaps.isEmpty())
        co_return refusedForUnknownUsage(files, gaps); // a drive left while the user was asked
    const QList<bool> usedNow = usedByStoredLibraries(toDelete);
    const qint64 total = toDelete.size();
    // Told how far the run is before each file, and asked then whether to
    // go on: a cancel leaves every file from there on as it was.
    const auto stopped = [&](qint64 done, const QString &file) {
        if (!job.isCancelled())
            job.report(done, total, FileJobUnit::files, file);
        if (!job.isCancelled())
            return false;
        result.add({}, file, FileJobOutcome::undone);
        result.cancelled = true;
        return true;
    };
    for (qsizetype i = 0; i < toDelete.size(); ++i) {
        const QString &file = toDelete[i];
        if (stopped(i, file))
            continue;
        if (usedNow[i] || usage.isInUseNow(file)) {
            result.inUse(file);
            continue;
        }
        if (!isLocal(file) && permanentDelete) {
            if (auto removed = platform::removeEntry(file))
                result.deleted(file);
            else
                result.failed(file, platform::fileOperationError(removed.error().code, removed.error().path));
            continue;
        }
        auto trashed = platform::moveToTrash(file);
        if (trashed) {
            result.deleted(file);
        } else if (permanentDelete || trashed.error().isOtherVolume()) {
            // No trash reaches it (none can be made on its drive): only a
            // removal for good can delete it, and only the user can say so.
            refusedByTrash.append(file);
            if (!trashReason)
                trashReason = trashed.error().isOtherVolume() ? noTrashReason(file) : trashed.error().reasonText();
        } else {
            result.failed(file, trashed.error());
        }
    }
    // A local file the trash refused goes for good only when the user says so.
    if (!refusedByTrash.isEmpty()) {
        QCoro::Task<bool> asking = prompts().confirmRemovalWithoutTrash(int(refusedByTrash.size()), *trashReason);
        const bool remove = co_await asking;
        // The question waited on the user, with the event loop running: a
        // library may use a file by now, or one may have become unknown.
        const QList<bool> usedAfterAsking = remove ? usedByStoredLibraries(refusedByTrash) : QList<bool>();
        const bool unknownAfterAsking = remove && !usageGaps().isEmpty();
        if (!remove) {
            result.wasCancelled = true;
            result.cancelled = true;
        }
        for (qsizetype i = 0; i < refusedByTrash.size(); ++i) {
            const QString &file = refusedByTrash[i];
            if (!remove) {
                result.add({}, file, FileJobOutcome::undone); // the user's no: left as it was
                continue;
            }
            if (stopped(total - refusedByTrash.size() + i, file))
                continue;
            if (unknownAfterAsking || usedAfterAsking[i] || usage.isInUseNow(file)) {
                result.inUse(file);
                continue;
            }
            if (auto removed = platform::removeEntry(file))
                result.deleted(file);
            else
                result.failed(file, platform::fileOperationError(removed.error().code, removed.error().path));
        }
    }

    if (!result.cancelled)
        job.report(total, total, FileJobUnit::files);
    if (!kept.isEmpty())
        prompts().showKeptByPolicyAlert(int(kept.size()));
    if (!result.failures.isEmpty())
        prompts().showPartialFailureAlert(int(result.deletedURLs.size()), int(result.failures.size()));
    if (!result.deletedURLs.isEmpty() && m_services.syncDeletedFiles)
        co_await m_services.syncDeletedFiles(result.deletedURLs);
    // The items in the order they were asked for (the kept ones were noted
    // first, and those the trash refused last).
    QHash<QString, qsizetype> position;
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        position.insert(files[i], i);
    std::stable_sort(result.items.begin(), result.items.end(), [&](const FileJobItem &a, const FileJobItem &b) {
        return position.value(a.path) < position.value(b.path);
    });
    co_return result;
}

} // namespace rc
