#include "pages/libraries/views/Page1Layout.h"

#include <algorithm>

namespace rc {

using namespace page1layout;

namespace {

double nonNegative(double value) { return std::max(value, 0.0); }

// Laid out within [low, high] while the stored value stays as it is.
double limited(double value, double low, double high)
{
    if (value <= low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace

Page1RootLayout page1RootLayout(double width, const Page1Ratios &ratios)
{
    Page1RootLayout layout;
    layout.availableWidth = width - 18;
    layout.leftWidth = layout.availableWidth * ratios.page1Horizontal;
    layout.rightWidth = layout.availableWidth * (1 - ratios.page1Horizontal);
    return layout;
}

Page1LeftLayout page1LeftLayout(double height, const Page1Ratios &ratios)
{
    Page1LeftLayout layout;
    layout.leftAvailableHeight = height - 12 - kDividerHeight;
    layout.selectorHeight = layout.leftAvailableHeight * ratios.leftPanel;
    layout.infoHeight = layout.leftAvailableHeight * (1 - ratios.leftPanel);
    return layout;
}

Page1RightLayout page1RightLayout(double width, double height, const Page1Ratios &ratios,
                                  std::optional<double> reportedAspect)
{
    Page1RightLayout layout;
    const double wc = nonNegative(width);
    const bool hidden = ratios.isPreviewSectionHidden;
    const double hc = height - 12;
    layout.mediaAvailableHeight = (hidden || hc < 0) ? nonNegative(hc) : nonNegative(hc - kPadding);

    double remainder = 0;
    if (hidden) {
        layout.playerHeight = 0;
        remainder = nonNegative(hc);
    } else {
        const double r = limited(ratios.playerHeight, 0.2, 0.7);
        layout.playerHeight = nonNegative(layout.mediaAvailableHeight * r);
        remainder = nonNegative(layout.mediaAvailableHeight * (1 - r));
    }

    layout.listsHeight = nonNegative(remainder - kDividerHeight - kHeaderBarHeight - kHeaderDividerLine);
    layout.originalsHeight = nonNegative(layout.listsHeight * ratios.list);
    layout.symlinksHeight = nonNegative(layout.listsHeight * (1 - ratios.list));

    layout.previewRowWidth = nonNegative(wc - kPadding);
    const double v = limited(ratios.viewerInfo, 0.45, 0.82);
    const double playerWidthWithInfo = nonNegative(layout.previewRowWidth * v);
    layout.infoWidth = nonNegative(layout.previewRowWidth - playerWidthWithInfo);
    layout.showsInfoPanel = wc >= kInfoPanelMinimumColumnWidth;
    layout.playerWidth = layout.showsInfoPanel ? playerWidthWithInfo : wc;

    const double aspect = reportedAspect.value_or(kDefaultAspect);
    if (layout.mediaAvailableHeight > 0 && !hidden && layout.playerWidth > 0 && aspect > 0)
        layout.snapRatio = limited(layout.playerWidth / aspect / layout.mediaAvailableHeight, 0.2, 0.7);
    return layout;
}

} // namespace rc
