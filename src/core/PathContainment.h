#pragma once

// The one "same path or inside" test of the tree, for every layer from core
// up. It is defined in platform/ so that the platform code below core shares
// the rule instead of keeping a copy.
#include "platform/PathContainment.h"

namespace rc {

using platform::isSameOrInside;
using platform::pathBelow;
using platform::topFolderBelow;

} // namespace rc
