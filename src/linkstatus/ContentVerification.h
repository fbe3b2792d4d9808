#pragma once

#include "core/CancellationToken.h"
#include "linkstatus/FileStamps.h"
#include "relink/RelinkTypes.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace rc {

class SameFileEquivalenceStore;

// One place to prove against its row's reference, with the stamps both had
// when the pair was last proven (both or neither).
struct ContentVerificationCandidate {
    QString path;
    QString normalized;
    std::optional<FileStamp> storedRefStamp;
    std::optional<FileStamp> storedCandStamp;
};

// One row's request: its reference (an original's own file, a link's
// target) and every other known place of it.
struct ContentVerificationProbe {
    QString referencePath;
    QString referenceNormalized;
    QList<ContentVerificationCandidate> candidates;
    QString expectedName;
    qint64 expectedSize = 0;
};

// A pair proven by reading both files, with the stamps they had.
struct EquivRecord {
    QString refNorm;
    FileStamp refStamp;
    QString candNorm;
    FileStamp candStamp;
};

struct ContentProbeResult {
    QStringList verified;   // normalized candidate paths
    QStringList mismatched; // normalized candidate paths
    QList<EquivRecord> records;
    int seededCount = 0;
    int hashedCount = 0;
};

// The requests of the rows, in row order; rows without another place get none.
QList<ContentVerificationProbe> buildContentProbes(const QList<LinkStatusEntry> &rows,
                                                   const SameFileEquivalenceStore &store);

// Proves one row's places: a missing place is passed over, another name is a
// mismatch, a pair whose stamps are unchanged since it was proven is taken
// as proven, the rest are compared by fingerprint (sizes first above 4096
// bytes). An unreadable reference leaves its hash-dependent places undecided.
// Fingerprints come from `digests` while a file's stamp holds. Blocks; any
// thread.
ContentProbeResult runContentProbe(const ContentVerificationProbe &probe, const CancellationToken &token,
                                   StampedDigestCache &digests);

// The network host a path's reads go to; nothing for a local path.
using HostOfPath = std::function<std::optional<QString>(const QString &path)>;
// Whether reads from a host must be held to one at a time.
using HostIsThrottled = std::function<bool(const QString &host)>;

// The probes grouped into lanes that may run side by side: the probes whose
// files lie on one throttled host share one lane and run one after the
// other, every other probe is a lane of its own. Lanes keep probe order and
// are ordered by their first probe.
QList<QList<qsizetype>> contentProbeLanes(const QList<ContentVerificationProbe> &probes, const HostOfPath &hostOf,
                                          const HostIsThrottled &isThrottled);

// Remembers the proven pairs (a pair of one path is skipped; a full store
// takes no new pair but still refreshes a known one).
void storeEquivalenceRecords(SameFileEquivalenceStore &store, const QList<EquivRecord> &records);

// The rows without the places in `mismatched`; a row that lost a place gets
// its current index found again and an out-of-range choice reset. Nothing
// when no row changed.
std::optional<QList<LinkStatusEntry>> withoutMismatchedLocations(const QList<LinkStatusEntry> &rows,
                                                                 const QSet<QString> &mismatched);

} // namespace rc
