#pragma once

#include "core/CancellationToken.h"

#include <optional>

namespace rc {

// The token of the one task of a kind that an owner keeps running: a new
// task cancels the one it replaces, and the owner's end cancels the last.
inline void replaceTask(std::optional<CancellationToken> &slot, const CancellationToken &token)
{
    if (slot)
        slot->cancel();
    slot = token;
}

inline void cancelTask(std::optional<CancellationToken> &slot)
{
    if (slot)
        slot->cancel();
    slot.reset();
}

} // namespace rc
