#pragma once

#include "core/TaskSlot.h"
#include "fileops/LibrarySymlinkEmbedService.h"
#include "model/AtomicBool.h"
#include "model/EmbedDeletionWarning.h"
#include "model/LibraryEmbedQueueState.h"
#include "model/LibraryEmbedSummary.h"
#include "model/TransferFileStatus.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AppPreferences;
class AutoRelinkSnapshotStorageManager;
class Clock;
class FCPLibraryStorageManager;
class LibraryEventBus;
class Page3Assignment;
class Page3DestinationFolders;
class Page3EmbedQueue;
class Page3Reanalysis;
class Page3RelinkFollowUp;
class Page3Selection;
class Page3SnapshotStorageManager;
class Page3TransferActivity;

// One run of the library embed queue and what follows it: the run through
// the embed service with its file statuses and progress, then the queue,
// the selections and the external cards let go of the embedded files, the
// stores and other libraries forget the deleted sources, the library's
// snapshots go and it is analysed again (the run's journal stays until its
// new record is on the disk), the result sheet and, when a file was left
// without its link, the integrity alert. GUI thread.
class Page3EmbedRun : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        AppPreferences &preferences;
        FCPLibraryStorageManager &libraryStore;
        LibraryEventBus &eventBus;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        // Pause (with running jobs cancelled) and resume the metadata
        // preloads around a run; may be empty.
        std::function<void()> pauseMetadataPreloads;
        std::function<void()> resumeMetadataPreloads;
    };
    struct Parts {
        Page3EmbedQueue &embedQueue;
        Page3Selection &selection;
        Page3DestinationFolders &folders;
        Page3Assignment &assignment;
        Page3TransferActivity &activity;
        Page3Reanalysis &reanalysis;
        Page3RelinkFollowUp &relinkFollowUp;
    };

    Page3EmbedRun(Services services, Parts parts, QObject *parent = nullptr);

    // `answered` is the deletion warning the user confirmed: its red files
    // are embedded and kept, its yellow ones may go while their replacement
    // is there.
    void startLibraryEmbedRun(LibraryEmbedQueueState state,
                              std::optional<EmbedDeletionWarning> answered = std::nullopt);
    // A request: the run stops after the file it is copying.
    void cancelLibraryEmbed();
    void updateEmbedItemStatus(const QUuid &itemId, const TransferFileStatus &status);
    // The other libraries' links that lead to a deleted source, as they
    // stand on disk, are marked broken in their records (asks the disk on a
    // worker).
    QCoro::Task<> markEmbeddedSourcesBrokenInOtherLibraries(QStringList deletedSourcePaths,
                                                            QString embeddedLibraryPath);

    const std::optional<LibraryEmbedIntegrityAlertData> &libraryEmbedIntegrityAlert() const
    {
        return m_libraryEmbedIntegrityAlert;
    }
    // The alert has no equality: every assignment notifies.
    void setLibraryEmbedIntegrityAlert(std::optional<LibraryEmbedIntegrityAlertData> alert);
    const std::optional<LibraryEmbedSummary> &lastEmbedSummary() const { return m_lastEmbedSummary; }
    const std::shared_ptr<AtomicBool> &embedCancelRequested() const { return m_embedCancelRequested; }

    // The question asked once before files are removed for good under the
    // "ask each time" policy (the trash refused them, or a network volume);
    // none: they are kept.
    void setPermanentDeletionQuestion(std::function<QCoro::Task<bool>(QStringList paths)> ask);
    // Makes the media folders, the duplicate tracker, the folder analyses and
    // the cross-library index forget the external sources an embed deleted;
    // none: nothing is synced.
    void setSyncDeletedFiles(std::function<QCoro::Task<>(QStringList deletedFiles)> sync);

signals:
    void libraryEmbedIntegrityAlertChanged();
    // A marker for tests and views: the run and what follows it ended.
    void embedRunFinished();

private:
    QCoro::Task<> performLibraryEmbed(LibraryEmbedQueueState state, LibraryEmbedMode mode,
                                      std::optional<EmbedDeletionWarning> answered, CancellationToken task);
    QCoro::Task<> finishLibraryEmbed(LibraryEmbedQueueState state, LibrarySymlinkEmbedService::RunResult answer);
    // The library read again and its record saved; the run's journal goes
    // once that record is on the disk.
    QCoro::Task<> reanalyzeThenCloseJournal(QString libraryURL, std::shared_ptr<FileOperationJournal> journal);

    Services m_services;
    Parts m_parts;
    TaskSlot m_embedTask;
    std::shared_ptr<AtomicBool> m_embedCancelRequested = AtomicBool::make();
    std::optional<LibraryEmbedIntegrityAlertData> m_libraryEmbedIntegrityAlert;
    std::optional<LibraryEmbedSummary> m_lastEmbedSummary;
    std::function<QCoro::Task<bool>(QStringList)> m_permanentDeletionQuestion;
    std::function<QCoro::Task<>(QStringList)> m_syncDeletedFiles;
};

} // namespace rc
