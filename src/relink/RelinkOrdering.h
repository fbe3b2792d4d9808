#pragma once

#include "model/LibrarySortOrder.h"
#include "relink/RelinkTypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace rc {

// The fixed orders of the manage-media window's lists. Every one is stable:
// elements that compare equal keep the order they came in.

// Fix-broken rows by RelinkEntry::sizeMatchRank, ascending.
void sortRelinkEntries(QList<RelinkEntry> &entries);

// A candidate's score: 0, 2, 4, 2 for exactName, normalizedName,
// sizeTypeOnly, targetNameMatch, plus 1 for an estimated size.
int candidateScore(const AlternativeCandidate &candidate);
void sortCandidates(QList<AlternativeCandidate> &candidates);

// Results of per-file tasks back into input order by their positions.
void sortByPosition(QList<std::pair<qsizetype, RelinkEntry>> &results);

// Pairs of a key and a count, the largest count first.
void sortByCountDescending(QList<std::pair<QString, int>> &pairs);

// Link-status rows: originals, healthy, unmounted, then broken; within each
// video, audio, image; then by the chosen field and direction.
void sortLinkStatusEntries(QList<LinkStatusEntry> &entries, LibrarySortField field, LibrarySortDirection direction);

} // namespace rc
