#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <functional>

namespace rc::managemedia {

// What the centre lists' delegates read and call. The state is the model's
// published value, read at paint time; the actions go to the model.
struct ListContext {
    const AutoRelinkViewState *state = nullptr;
    Metrics metrics;
    double nameColumnWidth = 200; // centre width times fixedRatio
    std::function<void(const QUuid &, int)> selectLocation;
    std::function<void(const QUuid &, int)> selectAlternative;
    std::function<void(const QUuid &)> keepBroken;
    std::function<void(const QString &)> revealOrReport; // a location: reveal, or report it gone
    std::function<void(const QString &)> reveal;         // a link-status row: reveal only
    std::function<bool(const RelinkEntry &, const AlternativeCandidate &)> isAttributeMatch;
};

} // namespace rc::managemedia
