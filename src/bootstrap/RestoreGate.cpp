#include "bootstrap/RestoreGate.h"

#include <utility>

namespace rc {

void RestoreGate::end()
{
    ended = true;
    for (const Continuation &continuation : std::exchange(waiting, {}))
        continuation.resume();
}

} // namespace rc
