#pragma once

#include <cmath>
#include <optional>

namespace rc {

// JSON has no form for NaN or infinity, and the shared encoder refuses the
// whole value when it meets one. A metadata number read from a broken file
// (a NaN frame rate, an infinite duration) must therefore never reach a
// record: an optional one becomes absent, a required one becomes 0, which the
// records already use for "not stated".
inline std::optional<double> finiteOrAbsent(std::optional<double> value)
{
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

inline double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace rc
