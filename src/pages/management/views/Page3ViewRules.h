#pragma once

#include "appservices/DestinationPanelMode.h"
#include "model/ActiveTransferState.h"
#include "model/Page3MediaTypeFilter.h"
#include "model/SymlinkVisibilityFilter.h"
#include "model/TransferResultData.h"

#include <QDateTime>
#include <QLineF>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace rc::page3 {


// ---- frame ----
struct RightColumnLayout {
    double available = 0;      // A: height shared by the preview and the panels
    double previewHeight = 0;  // P
    double infoWidth = 0;      // I
    double playerWidth = 0;    // Wv
    bool wide = false;         // the information panel is shown
    double infoPanelWidth = 0; // max(I - V, 0)
    std::optional<double> snapRatio;
};
// The right column's numbers for a column of `width` × `height` points;
// negative sizes count as zero.
RightColumnLayout rightColumnLayout(double width, double height, bool previewHidden, double playerHeightRatio,
                                    double viewerInfoRatio, std::optional<double> mediaAspect);
constexpr double kWideLayoutMinWidth = 546;
// The left column's width share kept within 1/3 and 2/3 as the divider does.
double clampedRatio(double ratio, double minimum, double maximum);

// ---- tab bar ----
// The mode after a click on the tab of `tab` (unchanged when disabled).
DestinationPanelMode modeAfterTabClick(DestinationPanelMode current, DestinationPanelMode tab, bool enabled);
QString tabTitle(DestinationPanelMode mode);
QString modeDescription(DestinationPanelMode mode);

// ---- filter bar and media panel ----
Page3MediaTypeFilter filterAfterTypeClick(Page3MediaTypeFilter current, Page3MediaTypeFilter clicked);
enum class MediaPanelContent { noSelection, busy, noRecord, media };
MediaPanelContent mediaPanelContent(bool librarySelected, bool isLoading, bool selectedIsReanalyzing,
                                    bool hasStoredData);
// The busy text reads the whole reanalysing set, not the selected library.
QString busyText(bool anyReanalyzing);
QString emptyMediaListText(SymlinkVisibilityFilter filter);

// ---- progress header ----
QString remainingTimeText(const ActiveTransferState &state, const QDateTime &now);
// progress × 100 rounded half away from zero; a value that is not finite is 0.
int percentage(double progress);
QString speedText(double bytesPerSecond);
QString progressStatusLine(const ActiveTransferState &state, const QDateTime &now);
// The widest remaining-time text the cell reserves (99 hours 99 minutes).
QString widestRemainingTimeText();

// ---- result sheet and notification ----
QString resultSummaryLine(const TransferResultData &result);
// The line and list heading of the files a cancel left undone.
QString notDoneText(qsizetype count);
enum class RevealAction { none, openFolder, selectInFileManager };
RevealAction revealActionFor(const TransferResultData &result);
QString notificationBody(const TransferResultData &result);

// ---- mode glyph ----
struct GlyphArrow {
    QLineF shaft;
    QLineF headLeft;
    QLineF headRight;
};
struct GlyphGeometry {
    double lineWidth = 0;
    double headLength = 0;
    QList<GlyphArrow> arrows;
};
GlyphGeometry modeGlyphGeometry(DestinationPanelMode mode, QSizeF frame, double glyphSize);

} // namespace rc::page3
