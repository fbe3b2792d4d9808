#pragma once

#include "pages/libraries/Page1Types.h"

#include <QList>
#include <QString>

#include <optional>

namespace rc {

class Clock;

// The ready states enable a library's refresh and reveal; the busy ones dim
// its details and media lists.
bool isReadyState(LibraryAnalysisState state);

// The stage line of a library row: "준비 중" while loading, and while
// analysing with a known progress the step that fraction falls in (a value
// that is not a number counts as the last step). Literal texts, not keys.
std::optional<QString> analysisStageText(LibraryAnalysisState state, std::optional<double> progress);

// What the status block of a row holds.
struct RowStatus {
    bool showsRing = false;
    std::optional<double> ringProgress; // none: the spinner
    bool showsPercentage = false;
    std::optional<QString> stageText;
};
RowStatus libraryRowStatus(LibraryAnalysisState state, std::optional<double> progress);

// The trailing part of a row, leading to trailing.
struct RowButton {
    enum class Kind { unreachableBadge, remove, refresh, reveal };
    Kind kind;
    bool enabled = true;
    bool operator==(const RowButton &) const = default;
};
QList<RowButton> libraryRowButtons(LibraryAnalysisState state, bool isMissing, bool hasRefresh, bool hasDelete);

// The click rule of a library row: a click at least the double-click
// interval after the last first click is a first click (the host's
// selection); a closer one opens the bundle and makes the next click a first
// one again.
class LibraryClickTracker
{
public:
    enum class Outcome { select, open };
    LibraryClickTracker(Clock &clock, int doubleClickIntervalMs);
    Outcome click();
    // Raised by one on every double click; drives the icon's launch effect.
    int launchBounceToken() const { return m_launchBounceToken; }

private:
    Clock &m_clock;
    int m_intervalMs;
    std::optional<qint64> m_lastTapMs; // none: the distant past
    int m_launchBounceToken = 0;
};

} // namespace rc
