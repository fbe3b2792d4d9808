#pragma once

#include "model/ExternalCopySummary.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AutoRelinkSnapshotStorageManager;
class CrossAnalysisService;
class FCPLibraryStorageManager;
class FileOperationJournal;
class FileTransferService;
class LibraryEventBus;
class Page3SnapshotStorageManager;

// Where every operation that moved files away ends: the links of every
// stored library that led to a moved file are turned to its new place, and
// each changed library's record, index rows, media folders and snapshots
// follow. A library's follow-up that finds the start-up restore, the
// cross-library index or the folder analyses not ready waits and is run
// again later. GUI thread; the links are swapped on a worker.
class Page3RelinkFollowUp : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FileTransferService &transferService;
        FCPLibraryStorageManager &libraryStore;
        LibraryEventBus &eventBus;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        CrossAnalysisService &crossAnalysis;
        // Brings the media folders, the duplicate tracker and the index in
        // line with a library's files that arrived and left; answers the
        // media folders it changed. Empty: nothing is synced.
        std::function<QCoro::Task<QStringList>(QString, StoredLibraryData, std::optional<StoredLibraryData>,
                                               QStringList, QStringList)>
            syncAddedFiles;
        // Whether the start-up restore and the folder analyses are back (the
        // index is asked apart). Empty: never, and a follow-up waits.
        std::function<bool()> areStoresRestored;
    };
    struct AutoRelinkOutcome {
        struct LibraryUpdate {
            QString libraryURL;
            StoredLibraryData oldData; // the record held before its links were patched
            StoredLibraryData newData; // the record saved
            QStringList newExternalPaths;
        };
        qint64 relinkedCount = 0;
        QList<LibraryUpdate> libraryUpdates;
        // Links that kept their old target; those leading nowhere now are
        // marked broken in their library's record.
        QList<ExternalRelinkFailure> failures;
    };

    explicit Page3RelinkFollowUp(Services services, QObject *parent = nullptr);

    // The links of every stored library but `excludedLibraryPath` (none
    // when empty) that led to a moved file now lead to its new place, and
    // each changed library follows in the same step. `mapping`: old path ->
    // new path, a later entry of the same old path winning; `movedSources`:
    // the places the files left (none for a copy); `logTag` (empty: the
    // external move's) names the caller in the swaps' log lines.
    QCoro::Task<AutoRelinkOutcome> relinkOtherLibraries(QList<QPair<QString, QString>> mapping,
                                                        QString excludedLibraryPath, QStringList movedSources,
                                                        QString logTag = QString());
    // The swaps and the records alone, without the libraries' follow-up.
    QCoro::Task<AutoRelinkOutcome> autoRelink(QList<QPair<QString, QString>> mapping,
                                              QString excludedLibraryPath = QString(), QString logTag = QString());
    QCoro::Task<> propagateLibraryUpdate(AutoRelinkOutcome::LibraryUpdate update, QStringList movedSources);

    // Whether the start-up restore, the cross-library index and the folder
    // analyses are ready for a library's follow-up; `isReady` null: the
    // services' stores and index, asked again on a timer. A follow-up that found them not ready waits, and runs
    // when retryDeferredFollowUps() finds them ready.
    void setLibraryFollowUpReadiness(std::function<bool()> isReady);
    QCoro::Task<> retryDeferredFollowUps();
    // Finishes once what the follow-ups so far changed is on the disk: every
    // follow-up that waited has run, the library store has written its
    // records and the snapshots' removals are done. A file operation's
    // journal goes only then, so that a kill before leaves the recovery to
    // take the records where the links lead.
    QCoro::Task<> recordsDurable();
    // Closes a file operation's journal once recordsDurable() has finished
    // (detached: the run's result does not wait for it).
    void closeWhenDurable(std::shared_ptr<FileOperationJournal> journal);
    qsizetype deferredFollowUpCount() const { return m_deferredFollowUps.size(); }

signals:
    void deferredFollowUpsRetried();

private:
    struct DeferredFollowUp {
        AutoRelinkOutcome::LibraryUpdate update;
        QStringList movedSources;
    };
    bool isLibraryFollowUpReady() const;
    QCoro::Task<> runLibraryFollowUp(AutoRelinkOutcome::LibraryUpdate update, QStringList movedSources);
    void scheduleFollowUpRetry();

    Services m_services;
    std::function<bool()> m_followUpReady;
    QList<DeferredFollowUp> m_deferredFollowUps;
    bool m_followUpRetryScheduled = false;
    bool m_retryingFollowUps = false;
};

} // namespace rc
