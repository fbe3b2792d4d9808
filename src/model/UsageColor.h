#pragma once

namespace rc {

// The two colours of the usage state: a folder (or file) that some library
// uses is yellow, any other gray. The views map them to their palette.
enum class UsageColor { yellow, gray };

inline UsageColor usageColor(bool used)
{
    return used ? UsageColor::yellow : UsageColor::gray;
}

} // namespace rc
