#pragma once

#include "fileops/JournalEntry.h"
#include "fileops/JournalPlaces.h"

#include <QString>
#include <QStringList>

namespace rc {

// The decisions a recovery takes for one file of a cut-off run. Every step
// acts only on what the run made and what can be verified on the disk now:
//  - "the same bytes" is a full compare (or, for an externalize whose
//    original is nowhere to compare with, the digest the run recorded when
//    it checked the copy), never size and date;
//  - a hidden name is removed only when it carries the run's token, and
//    only when it is no folder (nothing here ever removes a folder);
//  - a link is turned only while it reads the text the run found in it;
//  - a file whose drive is away is not touched: it waits for the drive.
struct JournalEntryRecovery {
    struct Outcome {
        bool finished = false;   // completed at its destination now
        bool rolledBack = false; // left at, or put back to, its old place
        int partials = 0;        // hidden leftovers of the run removed
        bool moved = false;      // its links lead to the destination now
        // The drives (volume names) it waits for: untouched, or its links
        // on them not yet turned.
        QStringList waitingFor;
        // It could not be brought to an end that can be verified now (a
        // file that cannot be read): the journal stays.
        bool unresolved = false;
        bool ended() const { return waitingFor.isEmpty() && !unresolved; }
    };

    // `token`: the run's; empty for a journal of the version before, whose
    // hidden names cannot be told from anyone's and so are never removed.
    static Outcome recover(const JournalEntry &entry, const QString &token);

    // Whether every place the entry names lies in what Reelcask knows: the
    // links in its libraries, the destination in a library or a known
    // folder (a rename's beside its source), a source that goes once its
    // bytes are elsewhere there too or where the run's own links led, the
    // partials' folder the destination's, an embed's temporary beside its
    // link, an externalize's original in a library and its trash in a
    // trash folder. `why` names the first place that does not.
    static bool namesOnlyKnownPlaces(const JournalEntry &entry, const JournalPlaces &places, QString *why);

    // The library bundle holding `path`, empty when none does.
    static QString libraryBundleHolding(const QString &path);
    // Whether the entry's place in a library changed kind (an embedded copy
    // where its link was, a link where an original was), so the library
    // must be read again.
    static bool changedKindInLibrary(const JournalEntry &entry);
    static QString changedPlaceOf(const JournalEntry &entry);
};

} // namespace rc
