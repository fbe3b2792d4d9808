#pragma once

#include "fileops/FileOperationJournal.h"
#include "fileops/JournalPlaces.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace rc {

// Brings the journals left by processes that no longer run to an end: each
// file of each journal is finished or put back (JournalEntryRecovery), so
// that every link it names leads to whole bytes and no hidden name its run
// made stays.
//
// A journal is acted on only when it can be trusted: read whole with its
// checksum (or a plan of the version before), of a process that ended, and
// naming only places Reelcask knows (JournalPlaces). Any other is kept aside
// untouched, byte for byte, under "<name>.unreadable-<stamp>" (as every
// store keeps a file it cannot use) and said in the window; one that could
// not be judged because a store was unreadable stays as it is.
//
// The disk comes first (recover), then the records: the journals whose files
// all ended stay on the disk until the caller has taken the stored records
// where the links now lead (the moves and libraries below) and made them
// durable, and only then go (settle). A kill in between leaves them for the
// next start, which does both again; every step is one that can be done
// twice. A journal with a file whose drive is away stays too, the window
// says which drive, and the next recovery (a mount, a later start) goes on
// with it.
namespace JournalRecovery {

struct Result {
    int journals = 0;   // journals of ended processes that were looked at
    int finished = 0;   // files completed at their destination
    int rolledBack = 0; // files left (or put back) at their source
    int partialsRemoved = 0;
    // Old target -> new target of every file whose links now lead to its
    // new place (turned here or before the cut): the stored records still
    // name the old one until the live follow-up of a move takes these.
    QList<QPair<QString, QString>> moved;
    QStringList movedAway; // the old places among them that are gone
    // The library bundles whose own entries changed kind (a link became its
    // copy, an original a link): their records need the bundle read again,
    // as after a live embed or relocate.
    QStringList changedLibraries;
    // Journals whose every file reached an end: removed by settle() once
    // the records are durable. Claimed by this process until then.
    QStringList settled;
    // Journals that stay: a file waits for a drive, or could not be
    // brought to an end that can be verified now.
    QStringList waiting;
    QStringList waitingFor; // the drives they wait for (volume names)
    // Journals kept aside untouched (their new names), and those that could
    // not be judged while a store was unreadable.
    QStringList keptAside;
    QStringList unchecked;
    // What the window says, one line each; empty when there is nothing.
    QString line;

    bool isEmpty() const { return journals == 0 && keptAside.isEmpty() && unchecked.isEmpty(); }
};

// Any thread but the GUI's: it compares whole files.
Result recover(const JournalPlaces &places, const QString &folder = FileOperationJournal::folderPath());

// The settled journals go (their plans and progress files), once what they
// changed is on the disk.
void settle(const Result &result);

// Whether the folder holds a journal at all: a start without one needs no
// recovery and holds no operation back.
bool hasJournals(const QString &folder = FileOperationJournal::folderPath());

} // namespace JournalRecovery

} // namespace rc
