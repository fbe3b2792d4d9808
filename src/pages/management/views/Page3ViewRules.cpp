#include "pages/management/views/Page3ViewRules.h"

#include "core/Localizable.h"
#include "model/FileSizeFormat.h"
#include "model/UiText.h"

#include <QRegularExpression>

#include <cmath>

namespace rc::page3 {

double clampedRatio(double ratio, double minimum, double maximum)
{
    if (!std::isfinite(ratio) || ratio <= minimum)
        return minimum;
    return ratio > maximum ? maximum : ratio;
}

RightColumnLayout rightColumnLayout(double width, double height, bool previewHidden, double playerHeightRatio,
                                    double viewerInfoRatio, std::optional<double> mediaAspect)
{
    RightColumnLayout layout;
    const double w = std::max(width, 0.0);
    double a = height - 12;
    if (a < 0)
        a = 0;
    else if (!previewHidden)
        a = std::max(a - 6, 0.0);
    layout.available = a;
    layout.previewHeight = previewHidden ? 0 : std::max(a * clampedRatio(playerHeightRatio, 0.2, 0.7), 0.0);
    layout.infoWidth = std::max(w - 6, 0.0);
    const double v = std::max(layout.infoWidth * clampedRatio(viewerInfoRatio, 0.45, 0.82), 0.0);
    layout.wide = w >= kWideLayoutMinWidth;
    layout.playerWidth = layout.wide ? v : w;
    layout.infoPanelWidth = layout.wide ? std::max(layout.infoWidth - v, 0.0) : 0;
    std::optional<double> aspect = mediaAspect;
    if (!aspect && layout.playerWidth > 0 && a > 0 && !previewHidden)
        aspect = 16.0 / 9.0;
    if (aspect && *aspect > 0 && layout.playerWidth > 0 && a > 0 && !previewHidden)
        layout.snapRatio = clampedRatio(layout.playerWidth / *aspect / a, 0.2, 0.7);
    return layout;
}

DestinationPanelMode modeAfterTabClick(DestinationPanelMode current, DestinationPanelMode tab, bool enabled)
{
    if (!enabled)
        return current;
    return current == tab ? DestinationPanelMode::none : tab;
}

QString tabTitle(DestinationPanelMode mode)
{
    switch (mode) {
    case DestinationPanelMode::none:
        return {};
    case DestinationPanelMode::libraryEmbed:
        return localized(QStringLiteral("page3_tab_library_embed"));
    case DestinationPanelMode::transfer:
        return localized(QStringLiteral("page3_tab_media_transfer"));
    case DestinationPanelMode::externalToExternal:
        return localized(QStringLiteral("page3_tab_external_to_external"));
    }
    return {};
}

QString modeDescription(DestinationPanelMode mode)
{
    switch (mode) {
    case DestinationPanelMode::none:
        return {};
    case DestinationPanelMode::libraryEmbed:
        return localized(QStringLiteral("page3_scenario_embed_desc"));
    case DestinationPanelMode::transfer:
        return localized(QStringLiteral("page3_scenario_export_desc"));
    case DestinationPanelMode::externalToExternal:
        return localized(QStringLiteral("page3_scenario_move_desc"));
    }
    return {};
}

Page3MediaTypeFilter filterAfterTypeClick(Page3MediaTypeFilter current, Page3MediaTypeFilter clicked)
{
    return current == clicked ? Page3MediaTypeFilter::all : clicked;
}

MediaPanelContent mediaPanelContent(bool librarySelected, bool isLoading, bool selectedIsReanalyzing,
                                    bool hasStoredData)
{
    if (!librarySelected)
        return MediaPanelContent::noSelection;
    if (isLoading || selectedIsReanalyzing)
        return MediaPanelContent::busy;
    if (!hasStoredData)
        return MediaPanelContent::noRecord;
    return MediaPanelContent::media;
}

QString busyText(bool anyReanalyzing)
{
    return anyReanalyzing ? localized(QStringLiteral("reanalyzing_library"))
                          : localized(QStringLiteral("loading"));
}

QString emptyMediaListText(SymlinkVisibilityFilter filter)
{
    return filter == SymlinkVisibilityFilter::symlinksOnly
               ? localized(QStringLiteral("all_media_files_in_library"))
               : localized(QStringLiteral("no_media_files_in_library"));
}

namespace {

QString secondsText(qint64 s)
{
    return UiText::format(QStringLiteral("transfer_eta_seconds_remaining"), {QString::number(s)});
}

QString hourMinuteText(qint64 hours, qint64 minutes)
{
    return UiText::format(QStringLiteral("transfer_eta_hourmin_remaining"), {QString::number(hours), QString::number(minutes)});
}

} // namespace

QString remainingTimeText(const ActiveTransferState &state, const QDateTime &now)
{
    if (!state.etaSeconds || !state.etaAnchorAt || !std::isfinite(*state.etaSeconds) || *state.etaSeconds < 0)
        return localized(QStringLiteral("transfer_eta_calculating"));
    const double elapsed = double(state.etaAnchorAt->msecsTo(now)) / 1000.0;
    const double remaining = *state.etaSeconds - elapsed;
    if (!std::isfinite(remaining))
        return secondsText(0);
    const qint64 s = qint64(std::clamp(remaining, 0.0, 360000.0));
    if (s >= 3600)
        return hourMinuteText(s / 3600, (s % 3600) / 60);
    if (s >= 60)
        return UiText::format(QStringLiteral("transfer_eta_minsec_remaining"), {QString::number(s / 60), QString::number(s % 60)});
    return secondsText(s);
}

QString widestRemainingTimeText()
{
    return hourMinuteText(99, 99);
}

int percentage(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    return int(std::round(progress * 100));
}

QString speedText(double bytesPerSecond)
{
    const double rate = std::isfinite(bytesPerSecond) ? std::max(bytesPerSecond, 0.0) : 0.0;
    const auto bytes = qint64(std::llround(rate));
    // The speed never reads in bytes: below one kilobyte it is a fraction of a KB.
    QString text = bytes < 1000 ? QLocale().toString(double(bytes) / 1000.0, 'f', bytes == 0 ? 0 : 1)
                                      + QStringLiteral(" KB")
                                : formatFileSize(bytes, ByteUnit::GB);
    return adjustedByteCountText(text) + QStringLiteral("/s");
}

QString progressStatusLine(const ActiveTransferState &state, const QDateTime &now)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    QString line = state.folderName + dot + QString::number(percentage(state.progress)) + QStringLiteral("%")
                   + dot + remainingTimeText(state, now);
    if (std::isfinite(state.bytesPerSecond) && state.bytesPerSecond > 0)
        line += dot + speedText(state.bytesPerSecond);
    return line;
}

QString resultSummaryLine(const TransferResultData &result)
{
    const QString count = UiText::format(QStringLiteral("transfer_result_file_count %lld"), {QString::number(result.successCount)});
    if (result.totalBytes < 1)
        return count;
    return count + QStringLiteral(" \u00B7 ")
           + UiText::format(QStringLiteral("transfer_result_total_size %@"), {formatFileSize(result.totalBytes)});
}

QString notDoneText(qsizetype count)
{
    return UiText::format(QStringLiteral("transfer_cancelled_files %lld"), {QString::number(count)});
}

RevealAction revealActionFor(const TransferResultData &result)
{
    if (!result.destinationURL)
        return RevealAction::none;
    return result.destinationIcon.kind == TransferResultData::DestinationIcon::Kind::folder
               ? RevealAction::openFolder
               : RevealAction::selectInFileManager;
}

QString notificationBody(const TransferResultData &result)
{
    QStringList parts{UiText::format(QStringLiteral("transfer_result_file_count %lld"), {QString::number(result.successCount)})};
    if (result.totalBytes >= 1)
        parts.append(formatFileSize(result.totalBytes));
    parts.append(result.destinationName);
    return parts.join(QStringLiteral(" \u00B7 "));
}

GlyphGeometry modeGlyphGeometry(DestinationPanelMode mode, QSizeF frame, double g)
{
    GlyphGeometry geometry;
    geometry.lineWidth = std::max(0.085 * g, 1.4);
    geometry.headLength = std::max(0.34 * g, 4.0);
    const double w = frame.width();
    const double h = frame.height();
    const QPointF library(0.383 * w, 0.5 * h);
    const QPointF upper(0.843 * w, 0.194 * h);
    const QPointF lower(0.843 * w, 0.806 * h);
    const double libraryGap = 0.625 * g + 3;
    const double folderGap = 0.5 * g + 4;
    const double cosT = -0.9009688679;
    const double sinT = 0.4338837391;
    auto arrow = [&](QPointF p, QPointF q, double gapP, double gapQ) {
        const QPointF d = q - p;
        const double length = std::hypot(d.x(), d.y());
        if (length <= 0)
            return;
        const QPointF u = d / length;
        const QPointF tip = q - gapQ * u;
        const QPointF left(u.x() * cosT - u.y() * sinT, u.x() * sinT + u.y() * cosT);
        const QPointF right(u.x() * cosT + u.y() * sinT, -u.x() * sinT + u.y() * cosT);
        geometry.arrows.append({QLineF(p + gapP * u, tip), QLineF(tip, tip + geometry.headLength * left),
                                QLineF(tip, tip + geometry.headLength * right)});
    };
    switch (mode) {
    case DestinationPanelMode::none:
        break;
    case DestinationPanelMode::transfer:
        arrow(library, upper, libraryGap, folderGap);
        arrow(library, lower, libraryGap, folderGap);
        break;
    case DestinationPanelMode::libraryEmbed:
        arrow(upper, library, folderGap, libraryGap);
        arrow(lower, library, folderGap, libraryGap);
        break;
    case DestinationPanelMode::externalToExternal:
        arrow(upper, lower, folderGap, folderGap);
        break;
    }
    return geometry;
}

} // namespace rc::page3
