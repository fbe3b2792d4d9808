#pragma once

#include "library/FCPExpectedSizeIndex.h"
#include "model/FCPMediaFile.h"
#include "model/FileLocation.h"
#include "relink/RelinkTypes.h"
#include "relink/SharedMediaIndex.h"
#include "usage/DuplicationKeys.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// What one broken-entries load gathered for the candidate search, made once
// and only read afterwards (shared texts and containers: cheap to copy).
struct CandidateSearchInputs {
    QHash<QUuid, qint64> expectedSizes;                   // 0 or less: unknown
    QHash<QString, QList<FileLocation>> knownLocations;   // by duplicationIdentityKey
    QHash<QString, QList<IndexedFile>> nameIndex;
    QHash<SizeTypeKey, QList<IndexedFile>> sizeTypeIndex;
    QSet<QUuid> unmountedIds;
    QSet<QString> mountedRoots;                           // mountedVolumeRootPaths
    QHash<QString, FCPMissingReferenceParser::ExpectedSizeIndex> libraryIndexes; // by bundle path
};

// A candidate's size is accepted within a tenth of the expected size
// (integer division: below 10 bytes only the exact size).
bool sizeWithinTolerance(qint64 actual, qint64 expected);
// A size-and-kind candidate must carry a date at most 3.0 s from the lost file's.
bool datesWithinTolerance(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b);

// Whether the path's extension belongs to the media kind.
bool extensionFitsMediaKind(MediaKind kind, const QString &path);

// The path of a lost file's link target, absolute: a relative destination is
// taken from the link's own folder. Empty without a target; a missing
// reference's target is its own expected place.
QString brokenTargetText(const FCPMediaFile &file);
QString resolvedBrokenTarget(const FCPMediaFile &file);

// The size a lost file should have as the display shows it, and its duration.
qint64 resolveDisplaySizeBytes(const FCPMediaFile &file, const QHash<QUuid, qint64> &expectedSizes,
                               const QHash<QString, FCPMissingReferenceParser::ExpectedSizeIndex> &libraryIndexes);
std::optional<double> resolveDisplayDurationSeconds(
    const FCPMediaFile &file, const QHash<QString, FCPMissingReferenceParser::ExpectedSizeIndex> &libraryIndexes);

// The fix-broken row of one lost file: candidates gathered from the known
// locations, the media index by name, by size and kind, and by the name of
// the link's own target; filtered before any disk access, verified (exists,
// no link, fitting extension, size within tolerance, dates for size-only
// matches), sized and ranked. No candidate is chosen. Any thread; reads only
// its inputs.
RelinkEntry findAlternatives(const FCPMediaFile &file, const CandidateSearchInputs &inputs);

// Whether `candidatePath` can serve as the file's new link target now. With
// an expected size above 4096 bytes a readable size must equal it. Changes
// nothing on disk.
CandidateExecutability probeExecutability(const FCPMediaFile &file, const QString &candidatePath, qint64 expectedSize);

} // namespace rc
