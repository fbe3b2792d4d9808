#pragma once

#include "appservices/NASDeletePolicy.h"
#include "relink/RelinkModes.h"
#include "relink/RelinkTypes.h"
#include "relink/VolumeBarItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace rc::managemedia {

// The catalog text of `key` with its "%lld" filled by `number`.
QString keyedCount(const QString &key, qint64 number);

// The decisions of the manage-media window that do not need a widget: its
// widths, which pane a list shows, the texts of rows, the bar arithmetic and
// the confirmations of its execute buttons. Pure; GUI-free.

// ---- layout ----
struct WindowWidths {
    double available = 1; // W: the window's width less 16, never below 1
    double centre = 1;    // C: W times the side-panel ratio, never below 1
};
WindowWidths windowWidths(double windowWidth, double sidePanelRatio);

// ---- search ----
bool hasSearchText(const QString &searchText);
// The same filter over a list that stays the same between keystrokes: its
// names are case-folded once per list, then each keystroke is a plain
// substring test.
class SearchableNames
{
public:
    QList<LinkStatusEntry> visible(const QList<LinkStatusEntry> &rows, const QString &searchText);

private:
    const LinkStatusEntry *m_source = nullptr;
    qsizetype m_size = -1;
    QList<LinkStatusEntry> m_rows; // keeps the source's data alive while it is compared by address
    QStringList m_folded;
};
QList<RelinkEntry> visibleBrokenEntries(const QList<RelinkEntry> &entries, const QString &searchText);

// ---- texts ----
// "m:ss" below an hour, "h:mm:ss" from there; "0:00" for negative, infinite or NaN.
QString formatPlaybackTime(double seconds);

// ---- a candidate against the lost file ----
// none: either size unknown (below 1); delta is candidate minus expected.
struct CandidateSize {
    enum class Kind { none, match, mismatch } kind = Kind::none;
    qint64 delta = 0;
};
CandidateSize candidateSizeState(qint64 expectedBytes, qint64 candidateBytes);
// nullopt: no mark (the lost file's value is unknown).
std::optional<bool> dateMatches(const std::optional<QDateTime> &lost, const QDateTime &candidate);
std::optional<bool> durationMatches(const std::optional<double> &expected, double candidate);
bool nameMatches(CandidateMatchingMode mode);

// ---- existence and same-file marks ----
enum class Existence { unknown, exists, missing };
// For a path already standardized (what the rows cache).
Existence existenceAt(const QString &normalizedPath, const QHash<QString, bool> &existenceMap);

enum class SameFileState { verified, verifying, differs, unverifiable };
SameFileState sameFileStateAt(const QString &normalizedPath, const QString &path, const QSet<QString> &verified,
                              const QSet<QString> &differing, const QSet<QString> &mountedLowerNames);

// The one way the window's rows standardize a path, counted: the rows do it
// once per place when they cache it, never while painting.
QString standardizedForRows(const QString &path);
qint64 rowStandardizationCount();

// ---- link-status rows ----
// The library bundle an original lies in: the path up to ".fcpbundle" (any
// case) when a "/" follows it, or the path itself when it ends so.
std::optional<QString> enclosingLibraryURL(const QString &path);
// The link's target, the link's own path when the target is empty.
QString linkTargetPath(const LinkStatusEntry &entry);
QString linkCauseText(const LinkStatusEntry &entry);
// The prefix and the chosen states' names in their order, then "  (n/4)".
QString activeFilterSummary(const QSet<Tab1DisplayState> &filter);

// ---- panes ----
enum class ListPane { emptyPane, loading, noSymlinks, searchEmpty, rows };
struct ListPaneInputs {
    bool tabInputEmpty = false; // the window's originals (externalize) or links (media change)
    bool isLoading = false;
    bool entriesEmpty = false; // linkStatusEntries
    bool anyVisible = false;
    bool isAnalyzing = false;
    bool hasSearch = false;
    bool placesKnown = false; // the rows carry every place of their files (a full load)
};
ListPane listPane(const ListPaneInputs &inputs);

enum class FixBrokenPane { searching, noBroken, searchEmpty, list };
FixBrokenPane fixBrokenPane(bool entriesEmpty, bool isSearching, bool anyVisible, bool searchActive);

enum class LinkStatusContent { loading, noLinks, noResults, list };
struct LinkStatusContentInputs {
    bool isLoading = false;
    bool hasNoInput = false;
    bool entriesEmpty = false;   // every link-status entry, before search and filter
    bool displayedEmpty = false; // after the status filter and the search
};
LinkStatusContent linkStatusContent(const LinkStatusContentInputs &inputs);

// ---- distribution bars ----
struct BarPosition {
    double leaving = 0;
    double arriving = 0;
};
// Where an animated bar's two overlays stand at `progress` (clamped, NaN as 0).
BarPosition interpolateBar(double progress, qint64 fromLeaving, qint64 toLeaving, qint64 fromArriving,
                           qint64 toArriving);
// The animation's length: two phases when both overlays move, else one.
double barAnimationSeconds(qint64 fromLeaving, qint64 toLeaving, qint64 fromArriving, qint64 toArriving,
                           double phase);

qint64 filteredCount(const VolumeDistributionItem &item, const QSet<Tab1DisplayState> &filter);
QList<VolumeDistributionItem> visibleDistributionItems(const QList<VolumeDistributionItem> &items,
                                                       const QSet<Tab1DisplayState> &filter, bool hideEmptyRows);
qint64 distributionDenominator(const QList<VolumeDistributionItem> &visible, const QSet<Tab1DisplayState> &filter,
                               qint64 fixedDenom);
qint64 shownDistributionTotal(const QList<VolumeDistributionItem> &visible, const QSet<Tab1DisplayState> &filter,
                              qint64 total);
struct BarSegment {
    qint64 count = 0;
    Tab1DisplayState state = Tab1DisplayState::original;
};
QList<BarSegment> barSegments(const VolumeDistributionItem &item, const QSet<Tab1DisplayState> &filter);

// ---- confirmations ----
struct AlertSpec {
    enum class Kind { networkConfirm, networkBlocked, externalizeConfirm, mediaChangeConfirm, fixBrokenConfirm, missingFile };
    enum class Icon { warning, critical, information };
    Kind kind = Kind::externalizeConfirm;
    Icon icon = Icon::warning;
    QString title;
    QString message;
    QStringList buttons;      // in the order added: the first answers 1000
    int defaultButton = 0;    // index into buttons
    int escapeButton = 0;     // index into buttons
    int affirmativeButton = 0;
    std::optional<QString> checkBox; // the don't-ask text, unchecked at first
};
struct AlertAnswer {
    int button = -1; // index into buttons; -1: dismissed
    bool checked = false;
};
// Shows an alert and hands its answer on once given (at once or later;
// never twice). The window's is the program's alert; tests answer from a
// table.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const AlertSpec &spec, std::function<void(const AlertAnswer &)> answered) = 0;
};

struct ExecuteCounts {
    int originals = 0;
    int links = 0;
    int renames = 0;
};
// The changed rows the execute of `mode` works on (originals in the
// externalize tab, links in every other), under the search text.
ExecuteCounts executeCounts(const QList<LinkStatusEntry> &rows, const QString &searchText, RelinkMode mode);

struct ExecuteContext {
    ExecuteCounts counts;
    bool hasNonLocalSource = false;
    NASDeletePolicy nasPolicy = NASDeletePolicy::askEachTime;
    bool askBeforeExternalize = true;
    bool askBeforeMediaChange = true;
};
struct ExecuteDecision {
    bool run = false;
    bool approval = false; // permanent deletion on a network volume accepted
    bool clearAskBeforeExternalize = false;
    bool clearAskBeforeMediaChange = false;
};
// Decides, asking at most one question, and hands the decision on.
void decideExecute(const ExecuteContext &context, AlertPresenter &alerts,
                   std::function<void(const ExecuteDecision &)> decided);

// The ready rows with a valid choice that the search shows: what the
// fix-broken apply applies.
int fixBrokenChangeCount(const QList<RelinkEntry> &entries, const QString &searchText);
struct FixBrokenDecision {
    bool run = false;
    bool clearAskBefore = false;
};
void decideFixBroken(int changeCount, bool askBefore, AlertPresenter &alerts,
                     std::function<void(const FixBrokenDecision &)> decided);

} // namespace rc::managemedia
