#pragma once

#include <optional>

class QWidget;

namespace rc {

// One axis of a frame in points; absent bounds stay absent, infinite ones
// infinite (unbounded), finite ones are multiplied by the scale unrounded.
struct FrameAxis {
    std::optional<double> min;
    std::optional<double> ideal;
    std::optional<double> max;
};

FrameAxis scaledFrameAxis(const FrameAxis &axis, double scale);

// Whether min <= ideal <= max fails, with an absent minimum as minus
// infinity, an absent ideal as the minimum and an absent maximum as the ideal.
bool frameAxisContradicts(const FrameAxis &axis);

// A fixed width and height of `host`, re-applied at every text size; an
// absent or infinite value leaves that axis free.
void setScaledFixedFrame(QWidget *host, std::optional<double> width, std::optional<double> height);

// Minimum and maximum sizes of `host` (the ideal becomes its size hint where
// the host honours one: it is kept for callers that read it). A contradictory
// axis logs "Contradictory frame constraints specified." and is applied all
// the same.
void setScaledFlexibleFrame(QWidget *host, const FrameAxis &width, const FrameAxis &height);

} // namespace rc
