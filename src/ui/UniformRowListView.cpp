#include "ui/UniformRowListView.h"

#include "ui/ScaleFollower.h"
#include "ui/UITextSizeScaling.h"

#include <cmath>

namespace rc {

UniformRowListView::UniformRowListView(std::optional<double> spacing, QWidget *parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    if (spacing) {
        new ScaleFollower(this, [this, spacing] { setSpacing(int(std::lround(*spacing * uiFontScaleOf(this) / 2))); });
    }
}

} // namespace rc
