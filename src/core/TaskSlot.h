#pragma once

#include "core/CancellationToken.h"

#include <optional>

namespace rc {

// Where an owner keeps the token of the one task of a kind it runs at a
// time: empty while none runs.
using TaskSlot = std::optional<CancellationToken>;

// A new task of the kind: the one running is cancelled.
inline void replaceTask(TaskSlot &slot, const CancellationToken &token)
{
    if (slot)
        slot->cancel();
    slot = token;
}

// The running task, if any, is cancelled and forgotten.
inline void cancelTask(TaskSlot &slot)
{
    if (slot)
        slot->cancel();
    slot.reset();
}

} // namespace rc
