#pragma once

#include "core/CancellationToken.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "library/FCPLibraryAnalysisResult.h"
#include "model/FCPMediaFile.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AutoRelinkViewModel;

// Which list of page 1 holds the keyboard.
enum class FocusSection { library, media };

// How far the analysis of one library of a monitored folder has got, as its
// row shows it.
enum class LibraryAnalysisState { notStarted, loading, analyzing, completed, stored };

// One analysis result whose expensive follow-up (duplicate locations, the
// record's location and existence maps, the page 3 and relink snapshots)
// waits in the page's queue. A plain value.
struct DeferredEnrichment {
    QString libraryURL;
    FCPLibraryAnalysisResult analysisResult;
    QList<FCPMediaFile> mergedSymlinks;
    LinkResolutionResult finalResolution;
};

// What the first stage of a library's analysis yields: the saved record and
// the one-pass result.
struct LibraryAnalysisOutcome {
    StoredLibraryData record;
    FCPLibraryAnalysisResult result;
};

// The other half of page 1's model: the analysis of a library (record fetch,
// analysis, save, queueing of its deferred enrichment) and the drain of the
// queued enrichments. Reached through this one seam so that the state half
// can be built and tested on its own. Main thread.
class Page1LibraryPipeline
{
public:
    virtual ~Page1LibraryPipeline() = default;
    // Nothing when no record came of it. `progress` gets fractions 0 to 1;
    // `cancel` is the caller's task, checked after the waits that come
    // before the record is saved.
    virtual QCoro::Task<std::optional<LibraryAnalysisOutcome>> analyzeAndEnrichLibrary(
        QString libraryURL, bool forceFull, std::function<void(double)> progress, CancellationToken cancel) = 0;
    virtual QCoro::Task<> drainPendingEnrichments() = 0;
};

// The manage-media window's model: the view model with its link-status half
// attached (the second is owned here and refers to the first).
struct ManageMediaModels {
    std::shared_ptr<AutoRelinkViewModel> viewModel;
    std::shared_ptr<QObject> linkStatus;
};
using ManageMediaModelMaker = std::function<ManageMediaModels()>;

} // namespace rc
