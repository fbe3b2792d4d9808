#include "model/LinkResolutionState.h"

namespace rc {

QString rawText(LinkResolutionState state)
{
    return json::enumText(state);
}

std::optional<LinkResolutionState> linkResolutionStateFromRawText(const QString &text)
{
    return json::enumFromText<LinkResolutionState>(text);
}

} // namespace rc
