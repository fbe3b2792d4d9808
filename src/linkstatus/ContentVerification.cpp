#include "linkstatus/ContentVerification.h"
#include "core/PathComponents.h"

#include "linkstatus/LinkStatusPaths.h"
#include "linkstatus/LocationDrop.h"
#include "model/SameFileEquivalenceStore.h"

#include <QFileInfo>
#include <QHash>

namespace rc {
namespace {

} // namespace

QList<ContentVerificationProbe> buildContentProbes(const QList<LinkStatusEntry> &rows,
                                                   const SameFileEquivalenceStore &store)
{
    QList<ContentVerificationProbe> probes;
    for (const LinkStatusEntry &row : rows) {
        ContentVerificationProbe probe;
        probe.referencePath = row.isOriginal ? row.file.url : row.currentTargetPath;
        probe.referenceNormalized = normalizedLocationPath(probe.referencePath);
        probe.expectedName = row.file.name;
        probe.expectedSize = row.resolvedSizeBytes >= 1 ? row.resolvedSizeBytes : row.file.sizeBytes;
        for (qsizetype i = 0; i < row.allLocations.size(); ++i) {
            if (!row.isOriginal && i == row.currentLocationIndex)
                continue;
            ContentVerificationCandidate candidate;
            candidate.path = row.allLocations[i].absolutePath;
            candidate.normalized = normalizedLocationPath(candidate.path);
            if (const auto stamps = store.recordedStamps(probe.referenceNormalized, candidate.normalized)) {
                candidate.storedRefStamp = stamps->first;
                candidate.storedCandStamp = stamps->second;
            }
            probe.candidates.append(candidate);
        }
        if (!probe.candidates.isEmpty())
            probes.append(probe);
    }
    return probes;
}

ContentProbeResult runContentProbe(const ContentVerificationProbe &probe, const CancellationToken &token,
                                   StampedDigestCache &digests)
{
    ContentProbeResult result;
    if (probe.referencePath.isEmpty() || !QFileInfo::exists(probe.referencePath))
        return result;
    const std::optional<FileStamp> referenceStamp = fileStamp(probe.referencePath);
    std::optional<ContentFingerprint> reference;
    bool referenceTried = false;
    for (const ContentVerificationCandidate &candidate : probe.candidates) {
        if (token.isCancelled())
            return result;
        if (!QFileInfo::exists(candidate.path))
            continue;
        if (lastPathComponent(candidate.path).compare(probe.expectedName, Qt::CaseInsensitive) != 0) {
            result.mismatched.append(candidate.normalized);
            continue;
        }
        if (candidate.storedRefStamp && candidate.storedCandStamp && referenceStamp
            && *referenceStamp == *candidate.storedRefStamp && fileStamp(candidate.path) == candidate.storedCandStamp) {
            result.verified.append(candidate.normalized);
            ++result.seededCount;
            continue;
        }
        if (!referenceTried) {
            referenceTried = true;
            reference = digests.fingerprint(probe.referencePath);
            if (reference)
                ++result.hashedCount;
        }
        if (!reference)
            continue;
        const std::optional<ContentFingerprint> theirs = digests.fingerprint(candidate.path);
        if (!theirs) {
            result.mismatched.append(candidate.normalized);
            continue;
        }
        ++result.hashedCount;
        if (probe.expectedSize > 4096 && theirs->size != probe.expectedSize) {
            result.mismatched.append(candidate.normalized);
            continue;
        }
        if (theirs->digest != reference->digest) {
            result.mismatched.append(candidate.normalized);
            continue;
        }
        result.verified.append(candidate.normalized);
        result.records.append(EquivRecord{probe.referenceNormalized,
                                          FileStamp{reference->size, reference->modificationTime}, candidate.normalized,
                                          FileStamp{theirs->size, theirs->modificationTime}});
    }
    return result;
}

QList<QList<qsizetype>> contentProbeLanes(const QList<ContentVerificationProbe> &probes, const HostOfPath &hostOf,
                                          const HostIsThrottled &isThrottled)
{
    QList<QList<qsizetype>> lanes;
    QHash<QString, qsizetype> laneOfHost;
    for (qsizetype i = 0; i < probes.size(); ++i) {
        // A probe reads its reference and its places; the first throttled
        // host among them decides its lane.
        std::optional<QString> throttledHost;
        QStringList paths{probes[i].referencePath};
        for (const ContentVerificationCandidate &candidate : probes[i].candidates)
            paths.append(candidate.path);
        for (const QString &path : std::as_const(paths)) {
            const std::optional<QString> host = hostOf ? hostOf(path) : std::nullopt;
            if (host && isThrottled && isThrottled(*host)) {
                throttledHost = host;
                break;
            }
        }
        if (!throttledHost) {
            lanes.append(QList<qsizetype>{i});
            continue;
        }
        const auto lane = laneOfHost.constFind(*throttledHost);
        if (lane != laneOfHost.cend()) {
            lanes[*lane].append(i);
        } else {
            laneOfHost.insert(*throttledHost, lanes.size());
            lanes.append(QList<qsizetype>{i});
        }
    }
    return lanes;
}

void storeEquivalenceRecords(SameFileEquivalenceStore &store, const QList<EquivRecord> &records)
{
    for (const EquivRecord &record : records)
        store.recordPair(record.refNorm, record.refStamp, record.candNorm, record.candStamp);
}

std::optional<QList<LinkStatusEntry>> withoutMismatchedLocations(const QList<LinkStatusEntry> &rows,
                                                                 const QSet<QString> &mismatched)
{
    QList<LinkStatusEntry> out = rows;
    bool changed = false;
    for (LinkStatusEntry &row : out) {
        QList<FileLocation> kept;
        for (const FileLocation &location : std::as_const(row.allLocations)) {
            if (!mismatched.contains(normalizedLocationPath(location.absolutePath)))
                kept.append(location);
        }
        if (kept.size() == row.allLocations.size())
            continue;
        changed = true;
        keepLocations(row, kept, normalizedLocationPath(row.currentTargetPath));
    }
    if (!changed)
        return std::nullopt;
    return out;
}

} // namespace rc
