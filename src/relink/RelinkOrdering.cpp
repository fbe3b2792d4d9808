#include "relink/RelinkOrdering.h"

#include "core/FinderOrder.h"

#include <algorithm>

namespace rc {
namespace {

int linkStatusGroup(const LinkStatusEntry &entry)
{
    if (entry.isOriginal)
        return 0;
    if (entry.file.isMissingReference)
        return 3;
    switch (entry.resolutionState) {
    case LinkResolutionState::healthy:
        return 1;
    case LinkResolutionState::unmounted:
        return 2;
    case LinkResolutionState::missing:
    case LinkResolutionState::incompatible:
    case LinkResolutionState::ambiguous:
        break;
    }
    return 3;
}

} // namespace

void sortRelinkEntries(QList<RelinkEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const RelinkEntry &a, const RelinkEntry &b) {
        return a.sizeMatchRank() < b.sizeMatchRank();
    });
}

int candidateScore(const AlternativeCandidate &candidate)
{
    int base = 0;
    switch (candidate.matchingMode) {
    case CandidateMatchingMode::exactName:
        base = 0;
        break;
    case CandidateMatchingMode::normalizedName:
    case CandidateMatchingMode::targetNameMatch:
        base = 2;
        break;
    case CandidateMatchingMode::sizeTypeOnly:
        base = 4;
        break;
    }
    return base + (candidate.sizeMatchKind == SizeMatchKind::estimated ? 1 : 0);
}

void sortCandidates(QList<AlternativeCandidate> &candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const AlternativeCandidate &a, const AlternativeCandidate &b) {
                         return candidateScore(a) < candidateScore(b);
                     });
}

void sortByPosition(QList<std::pair<qsizetype, RelinkEntry>> &results)
{
    std::stable_sort(results.begin(), results.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
}

void sortByCountDescending(QList<std::pair<QString, int>> &pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
}

void sortLinkStatusEntries(QList<LinkStatusEntry> &entries, LibrarySortField field, LibrarySortDirection direction)
{
    const bool ascending = direction == LibrarySortDirection::ascending;
    std::stable_sort(entries.begin(), entries.end(), [&](const LinkStatusEntry &a, const LinkStatusEntry &b) {
        const int ga = linkStatusGroup(a);
        const int gb = linkStatusGroup(b);
        if (ga != gb)
            return ga < gb;
        if (a.file.mediaType != b.file.mediaType)
            return int(a.file.mediaType) < int(b.file.mediaType);
        if (field == LibrarySortField::name) {
            const int c = finderCompare(a.file.name, b.file.name);
            return ascending ? c < 0 : c > 0;
        }
        const auto &da = field == LibrarySortField::creationDate ? a.file.creationDate : a.file.modificationDate;
        const auto &db = field == LibrarySortField::creationDate ? b.file.creationDate : b.file.modificationDate;
        if (const std::optional<bool> first = compareOptionalDates(da, db, ascending))
            return *first;
        return finderCompare(a.file.name, b.file.name) < 0;
    });
}

} // namespace rc
