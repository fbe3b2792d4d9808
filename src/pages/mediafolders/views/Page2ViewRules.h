#pragma once

#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"
#include "model/MediaFolder.h"

#include <QString>

#include <optional>

namespace rc {

// The decisions of page 2's views that need no screen: the page's layout
// arithmetic, what a folder row shows, which size a file row shows and
// which state the analysis panel is in. The widgets only draw what these
// answer.

// ---- the page split and the right pane ----

struct Page2LayoutInput {
    double pageWidth = 0;
    double rightPaneHeight = 0;
    double page2HorizontalRatio = 0.4;
    double playerHeightRatio = 0.45;
    double viewerInfoRatio = 0.78;
    bool isPreviewHidden = false;
    // As the player last reported it; none: the player has reported none.
    std::optional<double> mediaAspect;
};

struct Page2Layout {
    double innerWidth = 0;
    double leftWidth = 0;  // the stored ratio as it stands, never clamped
    double rightWidth = 0;
    double previewHeight = 0;
    double analysisHeight = 0;
    double dividerTotalHeight = 0; // H1, what the preview height divider divides
    double previewTotalWidth = 0;  // Wp, what the preview divider divides
    double playerWidth = 0;
    double infoWidth = 0;
    bool narrow = false; // the player alone, no metadata panel or preview divider
    std::optional<double> snapRatio;
};

inline constexpr double kPage2SplitAllowance = 18;
inline constexpr double kPage2NarrowWidth = 546;

// A limit as the page applies it: at or below the minimum counts as the
// minimum, above the maximum as the maximum. The stored value is untouched.
double clampedRatio(double value, double minimum, double maximum);
Page2Layout page2Layout(const Page2LayoutInput &input);

// ---- the folder rows ----

enum class RootProgressKind { none, loading, restoring, analysing };

struct RootRowInput {
    const MediaFolder *folder = nullptr;
    bool isRestoring = false;
    bool isUpdating = false;
    std::optional<QString> analyzingFolderURL;
    bool isAnalyzing = false;
};

struct RootRowState {
    bool isAnalyzingThisFolder = false;
    bool canInteract = false;
    bool canSelect = false;
    bool showsProgress = false;
    bool isHighlighted = false;
    RootProgressKind progress = RootProgressKind::none;
};

RootRowState rootRowState(const RootRowInput &input);
// The folder itself or a path below it, by whole pieces ("Foo2" is beside
// "Foo", not inside it).
bool isFolderHighlighted(const std::optional<QString> &resolvedURL, const std::optional<QString> &analyzingURL);
// The name of the volume an offline folder was on: its last known name, else
// the piece after "Volumes" of its path.
std::optional<QString> offlineVolumeName(const MediaFolder &folder);
// The loading stage's words, the catalog's key of the text the row shows;
// none for degraded and failed.
std::optional<QString> stageText(FolderLoadState state, double loadingProgress);
// That text as the row shows it, in the interface's language.
std::optional<QString> shownStageText(FolderLoadState state, double loadingProgress);

// ---- the file rows ----

struct FileSizeDisplay {
    enum class Kind { unreadable, loaded, recorded, spinner, none } kind = Kind::none;
    QString text; // the size text, "--" or "-"; empty for the spinner
};

FileSizeDisplay fileRowSizeDisplay(std::optional<qint64> observedSize, qint64 fileSizeBytes, bool isLoading);

// ---- the analysis panel ----

enum class AnalysisPanelState { folderMissing, fileMissing, analysing, result, nothingSelected, notAnalysed, noMedia };

struct AnalysisPanelStateInput {
    bool isFolderMissing = false;
    bool isFileMissing = false;
    bool isAnalyzing = false;
    qint64 totalFiles = 0;
    bool hasSelectedFolderName = false;
    bool hasLastAnalyzedAt = false;
};

AnalysisPanelState analysisPanelState(const AnalysisPanelStateInput &input);

struct SummaryFigures {
    qint64 total = 0;
    qint64 linked = 0;
    qint64 available = 0; // linked and reusable, capped at the total
    qint64 unused = 0;    // the rest, never below 0
};

SummaryFigures summaryFigures(const FolderAnalysisResult &result);

// The name the panel is told about: the selected folder's last piece, else
// the selected file's, else none.
std::optional<QString> selectedItemName(const std::optional<QString> &folderURL,
                                        const std::optional<QString> &fileURL);

// A card's files: video, audio, image, each kind in the Finder's order.
QList<MatchedFile> sortedMatchedFiles(QList<MatchedFile> files);

} // namespace rc
