#pragma once

#include <QHash>

namespace rc {

// The link-state filter of the page 3 media list; in memory only.
enum class SymlinkVisibilityFilter { all, originalsOnly, symlinksOnly };

inline size_t qHash(SymlinkVisibilityFilter filter, size_t seed = 0) noexcept { return ::qHash(int(filter), seed); }

} // namespace rc
