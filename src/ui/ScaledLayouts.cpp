#include "ui/ScaledLayouts.h"

#include "ui/ScaleFollower.h"
#include "ui/UITextSizeScaling.h"

#include <QPointer>
#include <QWidget>

namespace rc {
namespace {

template<typename Layout>
void followSpacing(Layout *layout, QWidget *host, std::optional<double> spacing)
{
    if (!spacing)
        return;
    QPointer<Layout> guard(layout);
    new ScaleFollower(host, [guard, host, spacing] {
        if (guard)
            guard->setSpacing(qRound(*scaledSpacing(spacing, uiFontScaleOf(host))));
    });
}

} // namespace

std::optional<double> scaledSpacing(std::optional<double> spacing, double scale)
{
    if (!spacing)
        return std::nullopt;
    return *spacing * scale;
}

ScaledVBoxLayout::ScaledVBoxLayout(QWidget *host, std::optional<double> spacing, Qt::Alignment alignment)
{
    setAlignment(alignment);
    followSpacing(this, host, spacing);
}

ScaledHBoxLayout::ScaledHBoxLayout(QWidget *host, std::optional<double> spacing, Qt::Alignment alignment)
{
    setAlignment(alignment);
    followSpacing(this, host, spacing);
}

void setScaledPadding(QWidget *host, Qt::Edges edges, double length)
{
    const QMargins kept = host->contentsMargins();
    new ScaleFollower(host, [host, edges, length, kept] {
        const int v = qRound(length * uiFontScaleOf(host));
        host->setContentsMargins(edges & Qt::LeftEdge ? v : kept.left(), edges & Qt::TopEdge ? v : kept.top(),
                                 edges & Qt::RightEdge ? v : kept.right(), edges & Qt::BottomEdge ? v : kept.bottom());
    });
}

void setScaledPadding(QWidget *host, double horizontal, double vertical)
{
    new ScaleFollower(host, [host, horizontal, vertical] {
        const double s = uiFontScaleOf(host);
        const int h = qRound(horizontal * s);
        const int v = qRound(vertical * s);
        host->setContentsMargins(h, v, h, v);
    });
}

} // namespace rc
