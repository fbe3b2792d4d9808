#include "relink/RelinkTypes.h"

#include <algorithm>

namespace rc {

unsigned RelinkEntry::sizeMatchRank() const
{
    if (alternatives.isEmpty())
        return 2;
    const bool anyExact = std::any_of(alternatives.cbegin(), alternatives.cend(), [](const AlternativeCandidate &c) {
        return c.sizeMatchKind == SizeMatchKind::exact;
    });
    return anyExact ? 0 : 1;
}

const AlternativeCandidate *RelinkEntry::chosenAlternative() const
{
    if (!selectedAlternativeIndex || *selectedAlternativeIndex < 0 || *selectedAlternativeIndex >= alternatives.size())
        return nullptr;
    return &alternatives[*selectedAlternativeIndex];
}

} // namespace rc
