#include "fileops/DuplicateTrackerHooks.h"

namespace rc {

DuplicateTrackerHooks &DuplicateTrackerHooks::shared()
{
    static DuplicateTrackerHooks hooks;
    return hooks;
}

} // namespace rc
