#pragma once

#include "core/CancellationToken.h"
#include "core/RunningOperations.h"
#include "fileops/JournalEntry.h"
#include "platform/HiddenNameScope.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace rc {

class Throttler;

// The durable record of one multi-step file operation while it runs: a plan
// in the storage folder's "file_operation_journals" folder (JournalFile),
// written through the atomic writer (the file, then its folder, synced)
// before the first byte moves, and a small progress file beside it written
// the same way as files end (see setState). When the operation and the
// records it changes are on the disk, both go (close). A journal that
// outlives its process is brought to an end by JournalRecovery, so that
// every link it names leads to whole bytes and no partial copy it made
// stays.
//
// Each journal has a token of its own, which every hidden name its run makes
// carries (hiddenNames()): the recovery removes only names with the token.
//
// It also stands for the operation among the running ones: its token is
// cancelled when the process is asked to end (copies check it), and it
// leaves the list when it is closed.
//
// Marks are thread-safe; a file's marks come from one thread at a time.
class FileOperationJournal
{
public:
    static QString folderPath(); // in the storage folder

    // Writes the journal before anything moves. Fails (nullptr) when the
    // record cannot be made durable: the operation must not start then.
    // Waits while a recovery holds new operations back (see below); a caller
    // on a coroutine awaits whenRecoveryEnds() first instead. Reads the
    // sources' sizes: a worker thread.
    static std::shared_ptr<FileOperationJournal> open(QString operation, QList<JournalEntry> entries,
                                                      QString folder = folderPath());
    ~FileOperationJournal(); // closes

    const QString &path() const { return m_path; }
    const QString &operation() const { return m_operation; }
    const QString &token() const { return m_token; }
    CancellationToken abortToken() const { return m_abort; }
    bool isAborted() const { return m_abort.isCancelled(); }

    // The scope under which a worker makes this run's hidden names.
    platform::HiddenNameScope hiddenNames() const { return platform::HiddenNameScope(m_token); }

    // The entry for a file by its source, -1 when the operation has none.
    qsizetype indexOf(const QString &source) const;
    JournalEntry entry(qsizetype index) const;

    // The bytes of the file stand whole at its destination. Kept in memory
    // only: the disk tells it to a recovery.
    void markPlaced(qsizetype index);
    // Turns every link of the entry that still reads its expected text to
    // the destination (one rename each); a link changed by someone else
    // meanwhile is left as it is. Marks the entry repointed. Any thread.
    // Gives the links turned.
    int repointLinks(qsizetype index, const QString &logTag);
    void markDone(qsizetype index);

    // An externalize's steps, each written into the plan (durably) before
    // the next one starts: the digest the copy was checked with, and where
    // the original went. False when it could not be written: the step that
    // follows must not be taken.
    bool recordChecked(qsizetype index, const QString &digest);
    bool recordTrashed(qsizetype index, const QString &trashedPath);

    // Every file has ended its step: nothing half done is left on the disk.
    // The journal stays until close(), once the records the run changes are
    // durable too; until then it stays among the running operations, so that
    // the end of the process gives that follow-up its time as well.
    void filesEnded();
    // Drops the files and leaves the running operations.
    void close();
    // Lets go of the journal without dropping its files: what it changes
    // may not be durable, and the next recovery takes it from there.
    void leaveForRecovery();

    // ---- what a recovery and new operations share ----
    // While a recovery holds them back (from the start of the process, when
    // journals were found, until the recovery has brought their files to an
    // end), no operation takes a journal. Main thread for hold and release.
    static void holdNewOperations();
    static void releaseNewOperations();
    static QFuture<void> whenRecoveryEnds();
    // A journal this process has open, or that a recovery is working on, is
    // never taken for a dead process's. claim() is false when it already
    // is one of them.
    static bool claim(const QString &path);
    static void release(const QString &path);

    // The progress file beside a plan.
    static QString progressPathOf(const QString &journalPath);

    // Tests only: called after each durable step and before the journal's
    // removal, with what was just made durable and the file's index (-1
    // for the whole operation). A child process ends itself here.
    enum class Step { opened, placed, repointed, done, filesEnded, closing };
    static void setStepHookForTesting(std::function<void(Step step, qsizetype index)> hook);

private:
    FileOperationJournal();
    bool writeLocked();
    bool writeProgressLocked();
    static bool writeDurably(const QString &path, const QByteArray &text);
    void setState(qsizetype index, JournalEntry::State state, Step step);

    mutable QMutex m_lock;
    QString m_path;
    QString m_operation;
    QString m_token;
    QList<JournalEntry> m_entries;
    QHash<QString, qsizetype> m_bySource;
    CancellationToken m_abort;
    RunningOperations::Id m_runningId = 0;
    bool m_closed = false;
    bool m_filesEnded = false;
    qsizetype m_doneBefore = 0; // the files from the start that have ended
    std::unique_ptr<Throttler> m_progressWrites; // a gate: at most one a second
};

} // namespace rc
