#include "relink/FixBrokenChoices.h"

#include "core/StandardizedPath.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace rc {

bool isAttributeMatch(const RelinkEntry &row, const AlternativeCandidate &candidate,
                      const QHash<QUuid, double> &candidateDurations)
{
    if (candidate.matchingMode != CandidateMatchingMode::exactName)
        return false;
    if (row.displaySizeBytes >= 1 && candidate.sizeBytes >= 1 && row.displaySizeBytes != candidate.sizeBytes)
        return false;
    if (row.brokenFile.modificationDate && candidate.modificationDate
        && std::llabs(row.brokenFile.modificationDate->msecsTo(*candidate.modificationDate)) > 3000)
        return false;
    if (!row.displayDurationSeconds || *row.displayDurationSeconds <= 0)
        return true;
    const double duration = candidateDurations.value(candidate.id, 0.0);
    if (duration > 0)
        // Measured in milliseconds so that 0.5 s is exactly 0.5 s.
        return std::llround(std::fabs(duration - *row.displayDurationSeconds) * 1000.0) <= 500;
    return true;
}

bool isShown(const RelinkEntry &row, const QString &trimmedSearch)
{
    return matchesSearch(row.brokenFile.name, trimmedSearch);
}

bool candidateMayExist(const AlternativeCandidate &candidate, const QHash<QString, bool> &existence)
{
    return existence.value(standardizedPath(candidate.path), true);
}

bool selectRecoveryVolume(QList<RelinkEntry> &rows, const QString &volume, const QString &search,
                          const QHash<QString, bool> &existence)
{
    const QString trimmed = trimmedSearchText(search);
    bool changed = false;
    for (RelinkEntry &row : rows) {
        if (!isShown(row, trimmed))
            continue;
        for (int i = 0; i < row.alternatives.size(); ++i) {
            const AlternativeCandidate &candidate = row.alternatives[i];
            if (candidate.volumeName != volume || candidate.sizeMatchKind != SizeMatchKind::exact
                || !candidateMayExist(candidate, existence))
                continue;
            if (row.selectedAlternativeIndex != i) {
                row.selectedAlternativeIndex = i;
                changed = true;
            }
            break;
        }
    }
    return changed;
}

bool clearChoices(QList<RelinkEntry> &rows, const QString &search)
{
    const QString trimmed = trimmedSearchText(search);
    bool changed = false;
    for (RelinkEntry &row : rows) {
        if (isShown(row, trimmed) && row.selectedAlternativeIndex) {
            row.selectedAlternativeIndex.reset();
            changed = true;
        }
    }
    return changed;
}

QList<VolumeBarItem> fixBrokenVolumeBars(const QList<RelinkEntry> &rows, const QString &search, bool matchedOnly,
                                         const QHash<QUuid, double> &candidateDurations,
                                         const QHash<QString, bool> &existence, const QSet<QString> &mountedNames)
{
    const QString trimmed = trimmedSearchText(search);
    QMap<QString, std::optional<QString>> volumes; // code-point order
    QHash<QString, int> usable;
    QHash<QString, int> selected;
    bool anyShown = false;
    for (const RelinkEntry &row : rows) {
        if (!isShown(row, trimmed))
            continue;
        anyShown = true;
        QSet<QString> rowVolumes;
        for (const AlternativeCandidate &candidate : row.alternatives) {
            if (candidate.volumeName.isEmpty())
                continue;
            if (matchedOnly && !isAttributeMatch(row, candidate, candidateDurations))
                continue;
            std::optional<QString> &sample = volumes[candidate.volumeName];
            if (!sample && !candidate.path.isEmpty())
                sample = candidate.path;
            if (candidate.sizeMatchKind == SizeMatchKind::estimated || !candidateMayExist(candidate, existence))
                continue;
            rowVolumes.insert(candidate.volumeName);
        }
        for (const QString &volume : rowVolumes)
            ++usable[volume];
        // A chosen candidate counts for its volume's bar, but gives the volume
        // no bar of its own when the filter hid it.
        if (const AlternativeCandidate *chosen = row.chosenAlternative(); chosen && !chosen->volumeName.isEmpty())
            ++selected[chosen->volumeName];
    }
    if (!anyShown)
        return {};
    QList<VolumeBarItem> bars;
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
        const int usableCount = usable.value(it.key(), 0);
        const int selectedCount = selected.value(it.key(), 0);
        if (usableCount <= 0 && selectedCount < 1)
            continue;
        VolumeBarItem bar;
        bar.volumeName = it.key();
        bar.selectedCount = selectedCount;
        bar.currentCount = usableCount;
        markBar(bar, it.value(), mountedNames);
        bars.append(bar);
    }
    return bars;
}

int selectedBrokenEntryCount(const QList<RelinkEntry> &rows, const QString &search)
{
    const QString trimmed = trimmedSearchText(search);
    return int(std::count_if(rows.cbegin(), rows.cend(), [&](const RelinkEntry &row) {
        return isShown(row, trimmed) && row.chosenAlternative() != nullptr;
    }));
}

int unmatchedBrokenEntryCount(const QList<RelinkEntry> &rows, const QString &search)
{
    const QString trimmed = trimmedSearchText(search);
    return int(std::count_if(rows.cbegin(), rows.cend(), [&](const RelinkEntry &row) {
        return isShown(row, trimmed) && row.alternatives.isEmpty();
    }));
}

bool hasTargetNameMatches(const QList<RelinkEntry> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const RelinkEntry &row) {
        return std::any_of(row.alternatives.cbegin(), row.alternatives.cend(), [](const AlternativeCandidate &c) {
            return c.matchingMode == CandidateMatchingMode::targetNameMatch;
        });
    });
}

int completedRelinkCount(const QList<RelinkEntry> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(),
                             [](const RelinkEntry &r) { return r.status.is(RelinkEntryStatus::Kind::completed); }));
}

int failedRelinkCount(const QList<RelinkEntry> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(),
                             [](const RelinkEntry &r) { return r.status.is(RelinkEntryStatus::Kind::failed); }));
}

} // namespace rc
