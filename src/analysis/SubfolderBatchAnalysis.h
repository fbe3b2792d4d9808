#pragma once

#include "analysis/AnalysisServices.h"
#include "analysis/FolderSide.h"
#include "analysis/MatchRules.h"
#include "analysis/SubfolderMatchSummary.h"
#include "core/CancellationToken.h"
#include "model/FolderAnalysisResult.h"
#include "model/LibrarySnapshotID.h"
#include "model/MediaFolder.h"
#include "storage/ReverseIndexView.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

// The cross-library reverse index as one analysis saw it.
struct IndexSnapshot {
    MediaSourceReferenceIndex primary;   // path -> references
    MediaSourceReferenceIndex stableKey; // volume key -> references
    bool isEmpty() const { return primary.isEmpty() && stableKey.isEmpty(); }
};

// The analysis of many subfolders of one registered folder at once: every
// file matched once (through the reverse index when one is given, else
// against each library), summed up per subfolder with its descendants, the
// records saved and announced. Main thread; the matching runs on the thread
// pool over copies.
class SubfolderBatchAnalysis
{
public:
    explicit SubfolderBatchAnalysis(AnalysisServices services);

    struct BatchCallbacks {
        std::function<QCoro::Task<>(QString url, FolderAnalysisResult result)> onSubfolderAnalyzed;
        std::function<QCoro::Task<>(qint64 processed, qint64 total)> onSubfoldersProcessed;
        std::function<QCoro::Task<>(double fraction, QString message)> onProgress; // optional
    };
    struct BatchInput {
        MediaFolder folder;
        QStringList subfolderURLs;
        LibraryRecords libraries;
        QHash<QString, QDateTime> precomputedModDates;
        std::optional<IndexSnapshot> index;
        // The digest of `libraries`, recorded with every saved subfolder
        // record; computed when absent.
        std::optional<LibrarySnapshotID> librarySnapshot;
    };
    // A cancelled batch ends at its next step without saving or announcing
    // anything: its matches may be partial, and a partial match stored as
    // the subfolder's analysis would call used files unused.
    QCoro::Task<> analyzeBatch(BatchInput input, BatchCallbacks callbacks,
                               CancellationToken token = CancellationToken::none());
    static PerLibMatchResult matchLibraryForBatch(const QString &libraryPath, const StoredLibraryData &library,
                                                  const FolderSide &side, VolumeKeyResolver &keys);

private:
    AnalysisServices m_services;
};

} // namespace rc
