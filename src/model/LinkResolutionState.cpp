#include "model/LinkResolutionState.h"

namespace rc {

} // namespace rc
