#include "bootstrap/StructureRestoreState.h"

#include <utility>

namespace rc {

void StructureRestoreState::end()
{
    ended = true;
    for (const Continuation &continuation : std::exchange(waiting, {}))
        continuation.resume();
}

} // namespace rc
