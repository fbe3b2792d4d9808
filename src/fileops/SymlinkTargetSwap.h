#pragma once

#include <QString>

namespace rc {

// The one guarded place where a library's existing symbolic link is turned
// to a new target. True only when the link at `linkPath` now holds
// `newTargetPath` (both used exactly as passed). Refused, with nothing
// changed: a new target that does not exist (following links), a real file
// or folder at the link path (never removed), nothing at the link path. The
// new link replaces the old one in one rename (platform
// replaceSymbolicLink), so a failure at any step leaves the previous link as
// it was; there is no moment without a link. Every refusal is logged with
// the caller's `tag`. Any thread; two swaps of one link must not overlap.
bool swapSymlinkTarget(const QString &linkPath, const QString &newTargetPath, const QString &tag);

enum class SymlinkSwapOutcome { swapped, changedMeanwhile, failed };

// The same, for a link the caller found holding `expectedTarget`: while it
// still reads that text (or another spelling of the place it names, resolved
// against the link's folder) it is turned; one that another program
// re-pointed elsewhere meanwhile keeps its new text and gives
// changedMeanwhile.
SymlinkSwapOutcome swapSymlinkTargetIfUnchanged(const QString &linkPath, const QString &expectedTarget,
                                                const QString &newTargetPath, const QString &tag);

} // namespace rc
