#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The tab of the manage-media window; its raw text is also its id.
enum class RelinkMode { linkStatus, externalize, mediaChange, fixBroken };
QList<RelinkMode> allRelinkModes();
QString rawText(RelinkMode mode);
std::optional<RelinkMode> relinkModeFromRawText(const QString &text);

// How a link-status row shows in the status legend (and its filter).
enum class Tab1DisplayState { original, healthy, offline, broken };
QList<Tab1DisplayState> allTab1DisplayStates();
QString rawText(Tab1DisplayState state);

inline size_t qHash(Tab1DisplayState state, size_t seed = 0) noexcept { return ::qHash(int(state), seed); }

// How far the link-status rows are loaded.
enum class LinkStatusHydrationLevel { none, placeholderOnly, full };

// Rows per display state.
struct LinkStatusCounts {
    int original = 0;
    int healthy = 0;
    int offline = 0;
    int broken = 0;
    bool operator==(const LinkStatusCounts &) const = default;
};

} // namespace rc
