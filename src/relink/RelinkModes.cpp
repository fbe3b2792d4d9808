#include "relink/RelinkModes.h"

#include <array>

namespace rc {
namespace {

constexpr std::array<const char *, 4> kModeTexts{"linkStatus", "externalize", "mediaChange", "fixBroken"};
constexpr std::array<const char *, 4> kStateTexts{"original", "healthy", "offline", "broken"};

} // namespace

QList<RelinkMode> allRelinkModes()
{
    return {RelinkMode::linkStatus, RelinkMode::externalize, RelinkMode::mediaChange, RelinkMode::fixBroken};
}

QString rawText(RelinkMode mode)
{
    return QString::fromLatin1(kModeTexts[size_t(mode)]);
}

std::optional<RelinkMode> relinkModeFromRawText(const QString &text)
{
    for (RelinkMode mode : allRelinkModes()) {
        if (rawText(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QList<Tab1DisplayState> allTab1DisplayStates()
{
    return {Tab1DisplayState::original, Tab1DisplayState::healthy, Tab1DisplayState::offline,
            Tab1DisplayState::broken};
}

QString rawText(Tab1DisplayState state)
{
    return QString::fromLatin1(kStateTexts[size_t(state)]);
}

} // namespace rc
