#include "ui/ScaledFrames.h"

#include "core/Log.h"
#include "ui/ScaleFollower.h"
#include "ui/UITextSizeScaling.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace rc {
namespace {

std::optional<double> scaledBound(std::optional<double> bound, double scale)
{
    if (!bound || !std::isfinite(*bound))
        return bound;
    return *bound * scale;
}

bool bounded(std::optional<double> bound)
{
    return bound && std::isfinite(*bound);
}

// The one rounding: the final pixel.
int pixels(double points)
{
    return qBound(0, int(std::lround(points)), QWIDGETSIZE_MAX);
}

} // namespace

FrameAxis scaledFrameAxis(const FrameAxis &axis, double scale)
{
    return {scaledBound(axis.min, scale), scaledBound(axis.ideal, scale), scaledBound(axis.max, scale)};
}

bool frameAxisContradicts(const FrameAxis &axis)
{
    const double min = axis.min.value_or(-std::numeric_limits<double>::infinity());
    const double ideal = axis.ideal.value_or(min);
    const double max = axis.max.value_or(ideal);
    return !(min <= ideal && ideal <= max);
}

void setScaledFixedFrame(QWidget *host, std::optional<double> width, std::optional<double> height)
{
    new ScaleFollower(host, [host, width, height] {
        const double s = uiFontScaleOf(host);
        if (bounded(width))
            host->setFixedWidth(pixels(*width * s));
        if (bounded(height))
            host->setFixedHeight(pixels(*height * s));
    });
}

void setScaledFlexibleFrame(QWidget *host, const FrameAxis &width, const FrameAxis &height)
{
    new ScaleFollower(host, [host, width, height] {
        const double s = uiFontScaleOf(host);
        const FrameAxis w = scaledFrameAxis(width, s);
        const FrameAxis h = scaledFrameAxis(height, s);
        if (frameAxisContradicts(w) || frameAxisContradicts(h))
            logLine(QStringLiteral("Contradictory frame constraints specified."));
        host->setMinimumSize(bounded(w.min) ? pixels(*w.min) : 0, bounded(h.min) ? pixels(*h.min) : 0);
        host->setMaximumSize(bounded(w.max) ? pixels(*w.max) : QWIDGETSIZE_MAX,
                             bounded(h.max) ? pixels(*h.max) : QWIDGETSIZE_MAX);
    });
}

} // namespace rc
