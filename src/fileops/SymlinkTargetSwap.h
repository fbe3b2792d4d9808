#pragma once

#include <QString>

namespace rc::StorageFacade {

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

} // namespace rc::StorageFacade
