#pragma once

#include <optional>

namespace rc {

// The split ratios as the preferences hold them; the layout limits some of
// them for drawing and never writes them back.
struct Page1Ratios {
    double page1Horizontal = 0.4;
    double leftPanel = 0.5;
    double playerHeight = 0.45;
    double viewerInfo = 0.78;
    double list = 0.5;
    bool isPreviewSectionHidden = false;
};

struct Page1RootLayout {
    double availableWidth = 0;
    double leftWidth = 0;
    double rightWidth = 0;
};

struct Page1LeftLayout {
    double leftAvailableHeight = 0;
    double selectorHeight = 0;
    double infoHeight = 0;
};

struct Page1RightLayout {
    double mediaAvailableHeight = 0;
    double playerHeight = 0;
    double listsHeight = 0;
    double originalsHeight = 0;
    double symlinksHeight = 0;
    double previewRowWidth = 0;
    double playerWidth = 0;
    double infoWidth = 0;
    bool showsInfoPanel = false;
    // None when the preview is hidden, the column has no height or the
    // player no width.
    std::optional<double> snapRatio;
};

namespace page1layout {
inline constexpr double kPadding = 6;
inline constexpr double kDividerHeight = 6;
inline constexpr double kHeaderBarHeight = 40;
inline constexpr double kHeaderDividerLine = 1;
inline constexpr double kInfoPanelMinimumColumnWidth = 546;
inline constexpr double kDefaultAspect = 16.0 / 9.0;
} // namespace page1layout

// The root reader of width `width`: the columns on either side of the
// vertical divider.
Page1RootLayout page1RootLayout(double width, const Page1Ratios &ratios);
// The left column's reader of height `height`.
Page1LeftLayout page1LeftLayout(double height, const Page1Ratios &ratios);
// The right column's reader; `reportedAspect` is the inline player's
// width-to-height ratio once it has reported one.
Page1RightLayout page1RightLayout(double width, double height, const Page1Ratios &ratios,
                                  std::optional<double> reportedAspect);

} // namespace rc
