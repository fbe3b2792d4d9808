#pragma once

#include "library/FCPLibraryLinks.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class StartupRestoreServices;

// Records written by an enrichment generation before this one do not know
// which of their originals have since become symbolic links.
inline constexpr qint64 kCurrentEnrichmentVersion = 6;

// Whether the record must go through the refresh (no generation, or an old one).
bool needsEnrichmentRefresh(const StoredLibraryData &record);

// The refresh of one record, as examined off the main thread.
struct EnrichmentResult {
    QString libraryPath;
    StoredLibraryData examined;                    // the record as it was read
    FCPLibraryAnalyzer::ReclassifiedRecord refreshed; // its reclassified copy
};

// The examined result carried over onto the record the store holds at save
// time: the originals that turned into links move there too, and whatever
// else changed meanwhile (a re-analysis, a relink) stays. Nothing when the
// library is gone from the store or a newer analysis already covered it.
std::optional<StoredLibraryData> mergedAtSaveTime(const EnrichmentResult &result,
                                                  const std::optional<StoredLibraryData> &current);

// Re-examines every outdated record in the background, forgets the
// duplicate identities of the files that moved, and saves the merged
// records. A library that cannot be reached now (its bundle is not there)
// is left as it is, so that it is examined once it is back. Main thread;
// the examination runs on the shared pool.
QCoro::Task<> refreshLibraryEnrichment(StartupRestoreServices &services);

} // namespace rc
