#pragma once

#include "library/FCPLibraryAnalysisResult.h"

#include <QString>

#include <optional>

// The one-pass analysis of an editor library bundle. Synchronous, stateless,
// callable from any thread; blocking file-system work, so callers run it off
// the main thread.
namespace rc::FCPLibraryAnalyzer {

// The library's record, media lists and stale identities from one deep walk
// of the bundle plus its settings' external roots. Nothing when the path's
// extension is not exactly "fcpbundle" or the bundle's top level cannot be
// listed. With `resolveSymlinkSizes` the link records take their
// destination's size and dates. Never throws, never logs.
std::optional<FCPLibraryAnalysisResult> analyze(const QString &bundlePath, bool resolveSymlinkSizes);

// The walk alone (the enumeration plus the small-link reclassification);
// a bundle that cannot be enumerated gives the empty result.
BundleWalkResult walkBundle(const QString &bundlePath, bool resolveSymlinkSizes);

} // namespace rc::FCPLibraryAnalyzer
