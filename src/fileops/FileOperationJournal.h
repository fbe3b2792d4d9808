#pragma once

#include "core/CancellationToken.h"
#include "core/RunningOperations.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace rc {

// One file of a journaled operation: what goes where, which library links
// must then lead to the new place (with the text each reads before), and
// whether the source goes once the bytes are there.
struct JournalEntry {
    enum class Kind {
        transfer, // source's bytes to destination; the links follow them
        embed,    // the link at destination becomes a real copy of source, by way of temporary
        externalize, // the original at source leaves for a link to its checked copy at destination
    };
    // How far the file got; each state is on the disk before the next change.
    enum class State {
        pending,   // nothing certain: its bytes may be on their way
        placed,    // the whole bytes stand at destination (and, for a move, the source may be gone)
        repointed, // the links lead to destination
        done,
    };
    struct Link {
        QString path;     // the library's link
        QString expected; // the text it reads before the operation
    };

    Kind kind = Kind::transfer;
    QString source;
    QString destination;
    QList<Link> links;
    bool removesSource = false;
    // The source is a library's original that becomes a link to destination.
    bool replacesSourceWithLink = false;
    // Where a copy of this file may leave its hidden partial temporaries
    // (".<name>.rc-partial-*", ".<name>.rc-replaced-*").
    QStringList partialFolders;
    // A whole copy under a working name (embed's "<name>.embed_tmp").
    QString temporary;
    State state = State::pending;
};

// The durable record of one multi-step file operation while it runs: a JSON
// file in the storage folder's "file_operation_journals" folder, written
// through the atomic writer (the file, then its folder, synced) before the
// first byte moves, and a small progress file beside it written the same way
// as files end (see setState). When the operation ends, both go. A file that outlives its process is finished or rolled back by
// recover(), so that every link it names leads to whole bytes and no partial
// copy it names stays.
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
    static std::shared_ptr<FileOperationJournal> open(QString operation, QList<JournalEntry> entries,
                                                      QString folder = folderPath());
    ~FileOperationJournal(); // closes

    const QString &path() const { return m_path; }
    const QString &operation() const { return m_operation; }
    CancellationToken abortToken() const { return m_abort; }
    bool isAborted() const { return m_abort.isCancelled(); }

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
    // Drops the file (no unfinished step is left) and leaves the running
    // operations.
    void close();

    // What a start-up recovery did with the journals it found.
    struct Recovery {
        int journals = 0;
        int finished = 0;   // files completed at their destination
        int rolledBack = 0; // files left (or put back) at their source
        int partialsRemoved = 0;
        QString line; // one line for the window; empty when there was nothing
        // Old target -> new target of every file whose links now lead to its
        // new place (turned here or before the cut): the stored records still
        // name the old one until the live follow-up of a move takes these.
        QList<QPair<QString, QString>> moved;
        QStringList movedAway; // the old places among them that are gone
        // The library bundles whose own entries changed kind (a link became
        // its copy, an original a link): their records need the bundle read
        // again, as after a live embed or relocate.
        QStringList changedLibraries;
    };
    // Finishes or rolls back every journal left in `folder` by a process
    // that no longer runs, then removes it. Before the file operations take
    // a new one; any thread.
    static Recovery recover(QString folder = folderPath());

    // Tests only: called after each durable step and before the journal's
    // removal, with what was just made durable and the file's index (-1
    // for the whole operation). A child process ends itself here.
    enum class Step { opened, placed, repointed, done, closing };
    static void setStepHookForTesting(std::function<void(Step step, qsizetype index)> hook);

private:
    FileOperationJournal() = default;
    bool writeLocked();
    bool writeProgressLocked();
    static bool writeDurably(const QString &path, const QByteArray &text);
    void setState(qsizetype index, JournalEntry::State state, Step step);

    mutable QMutex m_lock;
    QString m_path;
    QString m_operation;
    QList<JournalEntry> m_entries;
    QHash<QString, qsizetype> m_bySource;
    CancellationToken m_abort;
    RunningOperations::Id m_runningId = 0;
    bool m_closed = false;
    qsizetype m_doneBefore = 0; // the files from the start that have ended
    QElapsedTimer m_sinceProgress; // since the progress was last written
};

} // namespace rc
