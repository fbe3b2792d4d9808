#pragma once

#include "fileops/DeletionUsageCheck.h"
#include "fileops/FileJobControl.h"
#include "fileops/FileJobResult.h"
#include "fileops/MediaDeletionPrompts.h"
#include "platform/FileOperationError.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

class AppPreferences;
class FCPLibraryStorageManager;

// Deletes media files the user chose on the media folders page: never one a
// library uses, to the trash, and for good only where allowed and asked.
// Main thread.
//
// Nothing is deleted before the usage state is complete, and each file is
// checked again right before it goes: against the current index (the usage
// check) and against every stored library's link targets and originals.
class MediaDeletionService
{
public:
    // The job's result: one item per file asked for (by its path; the files
    // have no ids), with the lists the alerts and the callers read riding
    // along. Deleted: succeeded; in use or kept by policy: skipped with the
    // reason; not removed: failed; all of them undone when the user declined.
    struct DeletionResult : FileJobResult {
        QStringList deletedURLs;
        QStringList inUseURLs;
        QList<QPair<QString, platform::FileOperationError>> failures;
        QStringList keptByPolicyURLs;
        bool wasCancelled = false; // the user declined the confirmation

        static DeletionResult empty() { return {}; }
        // Every file left as it was, for the user's no.
        static DeletionResult declined(const QStringList &files);

        void deleted(const QString &file);
        void inUse(const QString &file);
        void failed(const QString &file, platform::FileOperationError error);
        void keptByPolicy(const QString &file);
    };

    static constexpr int kUnusedFilesContext = 2;

    struct Services {
        DeletionUsageCheck *usage = nullptr;        // null: refuses (never ready)
        MediaDeletionPrompts *prompts = nullptr;    // null: answers no, shows nothing
        // The confirmation policy and the stored libraries' links; null:
        // refuses, every file counting as used (never the process's own).
        AppPreferences *preferences = nullptr;
        FCPLibraryStorageManager *store = nullptr;
        std::function<bool()> isMainUIReady;        // empty: not ready
        // Told the deleted files once they are gone (the page 3 sync).
        std::function<QCoro::Task<>(QStringList deleted)> syncDeletedFiles;
    };

    explicit MediaDeletionService(Services services);

    // `job`'s cancel is read before each file goes: a cancelled run leaves
    // the files it had not reached as they are (undone), and the deleted
    // ones are synced as after a whole run. Its progress counts files.
    QCoro::Task<DeletionResult> deleteFiles(QStringList files, int context, bool skipConfirmation,
                                            bool permanentDelete, FileJobControl job);
    // With no owner to cancel it. (An overload, not a default argument: a
    // coroutine's defaulted argument is a temporary of the caller's co_await
    // expression, which GCC 12 destroys twice.)
    QCoro::Task<DeletionResult> deleteFiles(QStringList files, int context, bool skipConfirmation,
                                            bool permanentDelete);

    // Whether a deletion may start now: the window is up and the usage state
    // complete. Until then every file is refused, so none may be offered.
    bool isReady() const;
    // What keeps every deletion back: the libraries Reelcask should know of
    // and does not (none: the usage check knows them all).
    UsageGaps usageGaps() const;

    // Files a library uses, and the others, each in input order.
    QPair<QStringList, QStringList> splitByUsage(const QStringList &files) const;

private:
    // For each file, whether a stored library links to it or holds it as an
    // original.
    QList<bool> usedByStoredLibraries(const QStringList &files) const;
    DeletionResult refusedForUnknownUsage(const QStringList &files, const UsageGaps &gaps) const;
    MediaDeletionPrompts &prompts() const;

    Services m_services;
};

} // namespace rc
