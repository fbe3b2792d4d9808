#pragma once

#include "core/JsonEnumTexts.h"

#include <QString>

#include <array>
#include <optional>

namespace rc {

// Where a library link's media is: at its destination (healthy), on a volume
// that is not mounted, missing although its volume is there, present with an
// extension of another media kind, or unknown because the link names no
// destination. Stored as its raw text; an unknown text does not decode.
enum class LinkResolutionState { healthy, unmounted, missing, incompatible, ambiguous };

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::LinkResolutionState> {
    static constexpr std::array<std::pair<rc::LinkResolutionState, const char *>, 5> values{
        {{rc::LinkResolutionState::healthy, "healthy"},
         {rc::LinkResolutionState::unmounted, "unmounted"},
         {rc::LinkResolutionState::missing, "missing"},
         {rc::LinkResolutionState::incompatible, "incompatible"},
         {rc::LinkResolutionState::ambiguous, "ambiguous"}}};
};
