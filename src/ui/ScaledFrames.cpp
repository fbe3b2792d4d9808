#include "ui/ScaledFrames.h"

#include "ui/ScaleFollower.h"
#include "ui/UITextSizeScaling.h"

#include <QWidget>

#include <cmath>

namespace rc {
namespace {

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

} // namespace rc
