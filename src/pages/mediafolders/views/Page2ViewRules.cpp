#include "pages/mediafolders/views/Page2ViewRules.h"

#include "appservices/MediaKindThenNameOrder.h"
#include "core/Localizable.h"
#include "model/FileSizeFormat.h"
#include "platform/PathContainment.h"

#include <QCoreApplication>

#include <algorithm>

namespace rc {

double clampedRatio(double value, double minimum, double maximum)
{
    if (!(value > minimum)) // NaN counts as the minimum too
        return minimum;
    return value > maximum ? maximum : value;
}

Page2Layout page2Layout(const Page2LayoutInput &input)
{
    Page2Layout out;
    out.innerWidth = input.pageWidth - kPage2SplitAllowance;
    out.leftWidth = out.innerWidth * input.page2HorizontalRatio;
    out.rightWidth = out.innerWidth * (1 - input.page2HorizontalRatio);

    const double width = std::max(out.rightWidth, 0.0);
    const bool hidden = input.isPreviewHidden;
    const double h0 = std::max(input.rightPaneHeight - 12, 0.0);
    const double h1 = std::max(h0 - 6, 0.0);
    const double available = hidden ? h0 : h1;
    const double r = clampedRatio(input.playerHeightRatio, 0.2, 0.7);
    out.dividerTotalHeight = h1;
    out.previewHeight = hidden ? 0 : std::max(h1 * r, 0.0);
    out.analysisHeight = hidden ? h0 : std::max(h1 * (1 - r), 0.0);

    out.previewTotalWidth = std::max(width - 6, 0.0);
    const double v = clampedRatio(input.viewerInfoRatio, 0.45, 0.82);
    out.playerWidth = std::max(out.previewTotalWidth * v, 0.0);
    out.infoWidth = std::max(out.previewTotalWidth - out.playerWidth, 0.0);
    out.narrow = width < kPage2NarrowWidth;
    if (out.narrow)
        out.playerWidth = width;

    const double aspect = input.mediaAspect.value_or(16.0 / 9.0);
    if (out.playerWidth > 0 && available > 0 && !hidden && aspect > 0)
        out.snapRatio = std::min(std::max(out.playerWidth / aspect / available, 0.2), 0.7);
    return out;
}

bool isFolderHighlighted(const std::optional<QString> &resolvedURL, const std::optional<QString> &analyzingURL)
{
    return resolvedURL && analyzingURL && !resolvedURL->isEmpty()
        && platform::isSameOrInside(*analyzingURL, *resolvedURL);
}

RootRowState rootRowState(const RootRowInput &input)
{
    const MediaFolder &folder = *input.folder;
    RootRowState out;
    out.isAnalyzingThisFolder = input.isAnalyzing && folder.resolvedURL && input.analyzingFolderURL
        && *input.analyzingFolderURL == *folder.resolvedURL;
    const bool online = !folder.isOffline;
    out.canInteract = folder.isAccessible && online && !input.isRestoring && folder.isFullyLoaded
        && !out.isAnalyzingThisFolder;
    out.canSelect = (folder.isAccessible || folder.isOffline) && !input.isRestoring && !input.isUpdating
        && folder.isFullyLoaded && !out.isAnalyzingThisFolder;
    out.showsProgress = online && (!folder.isFullyLoaded || input.isRestoring || out.isAnalyzingThisFolder);
    out.isHighlighted = isFolderHighlighted(folder.resolvedURL, input.analyzingFolderURL);
    if (out.showsProgress)
        out.progress = !folder.isFullyLoaded ? RootProgressKind::loading
            : input.isRestoring              ? RootProgressKind::restoring
                                             : RootProgressKind::analysing;
    return out;
}

std::optional<QString> offlineVolumeName(const MediaFolder &folder)
{
    if (folder.lastKnownVolumeName)
        return folder.lastKnownVolumeName;
    const QString path = folder.resolvedURL.value_or(folder.lastKnownPath.value_or(QString()));
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces.first() == u"Volumes")
        return pieces.at(1);
    return std::nullopt;
}

std::optional<QString> stageText(FolderLoadState state, double loadingProgress)
{
    switch (state) {
    case FolderLoadState::registered: return QStringLiteral("준비 중");
    case FolderLoadState::indexing: return QStringLiteral("폴더 스캔 중");
    case FolderLoadState::usable: return QStringLiteral("미디어 분석 중");
    case FolderLoadState::enriching:
        return loadingProgress > 0.94 ? QStringLiteral("결과 저장 중") : QStringLiteral("미디어 분석 중");
    case FolderLoadState::complete: return QStringLiteral("결과 저장 중");
    case FolderLoadState::degraded:
    case FolderLoadState::failed: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> shownStageText(FolderLoadState state, double loadingProgress)
{
    const std::optional<QString> stage = stageText(state, loadingProgress);
    return stage ? std::optional<QString>(localized(*stage)) : std::nullopt;
}

FileSizeDisplay fileRowSizeDisplay(std::optional<qint64> observedSize, qint64 fileSizeBytes, bool isLoading)
{
    using Kind = FileSizeDisplay::Kind;
    if (observedSize && *observedSize < 0)
        return {Kind::unreadable, QStringLiteral("--")};
    if (observedSize)
        return {Kind::loaded, formatFileSize(*observedSize, ByteUnit::GB)};
    if (fileSizeBytes > 0)
        return {Kind::recorded, formatFileSize(fileSizeBytes, ByteUnit::GB)};
    if (isLoading)
        return {Kind::spinner, QString()};
    return {Kind::none, QStringLiteral("-")};
}

AnalysisPanelState analysisPanelState(const AnalysisPanelStateInput &input)
{
    if (input.isFolderMissing)
        return AnalysisPanelState::folderMissing;
    if (input.isFileMissing)
        return AnalysisPanelState::fileMissing;
    if (input.isAnalyzing)
        return AnalysisPanelState::analysing;
    if (input.totalFiles != 0)
        return AnalysisPanelState::result;
    if (!input.hasSelectedFolderName)
        return AnalysisPanelState::nothingSelected;
    if (!input.hasLastAnalyzedAt)
        return AnalysisPanelState::notAnalysed;
    return AnalysisPanelState::noMedia;
}

SummaryFigures summaryFigures(const FolderAnalysisResult &result)
{
    SummaryFigures out;
    out.total = result.totalFiles;
    out.linked = result.usedFiles;
    out.available = std::min<qint64>(result.totalFiles, result.usedFiles + result.reusableFiles);
    out.unused = std::max<qint64>(result.totalFiles - out.available, 0);
    return out;
}

std::optional<QString> selectedItemName(const std::optional<QString> &folderURL, const std::optional<QString> &fileURL)
{
    const QString folder = folderURL ? folderURL->section(u'/', -1, -1, QString::SectionSkipEmpty) : QString();
    if (!folder.isEmpty())
        return folder;
    const QString file = fileURL ? fileURL->section(u'/', -1, -1, QString::SectionSkipEmpty) : QString();
    if (!file.isEmpty())
        return file;
    return std::nullopt;
}

QList<MatchedFile> sortedMatchedFiles(QList<MatchedFile> files)
{
    std::stable_sort(files.begin(), files.end(), mediaKindThenNameOrder);
    return files;
}

} // namespace rc
