#pragma once

#include "core/CancellationToken.h"
#include "model/FileIdentity.h"
#include "model/FileLocation.h"
#include "pages/libraries/Page1Types.h"
#include "pages/libraries/Page1Enrichment.h"
#include "usage/FileDuplicationTracker.h"

#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace rc {

class Clock;
class CrossAnalysisService;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class GlobalFileMetadataCache;
class LibraryRecordFollowUp;
class LibraryEventBus;
class Page1Enrichment;

// The two stages of learning a library on page 1. The first answers from a
// fresh stored record, or analyses the bundle, resolves its links and
// missing references, saves and announces the record, updates the index and
// queues the rest in the page's `Page1Enrichment::pendingEnrichments`; the drain later
// registers each queued library's files with the duplicate tracker,
// completes its record, and once per pass flushes the caches, prunes stale
// locations and refreshes the media folders the links point into.
//
// Main thread; the bundle walk, the link resolutions, the missing-reference
// search, the date reads and the location of duplicate candidates run on
// pools over copies. Works for one page (attach), whose enrichment part owns the queue; a
// first stage that got past its last cancellation check still saves,
// announces and indexes its record when the page has gone meanwhile.
class Page1LibraryAnalysis final : public Page1LibraryPipeline
{
public:
    struct Services {
        Clock &clock;
        FCPLibraryStorageManager &libraryStore;
        CrossAnalysisService &crossAnalysis;
        // What follows each record a full analysis saves.
        LibraryRecordFollowUp &recordFollowUp;
        CrossStoreDirtyQueue &dirtyQueue;
        LibraryEventBus &eventBus;
        FileDuplicationTracker &duplicates;
        GlobalFileMetadataCache &metadataCache;
        // The registry's incremental refresh of one media folder; empty:
        // no folder is refreshed.
        std::function<QCoro::Task<>(QUuid)> refreshMediaFolder;
    };

    static constexpr qint64 kFreshnessSeconds = 60;
    static constexpr int kLinkChunks = 8;

    explicit Page1LibraryAnalysis(Services services);
    ~Page1LibraryAnalysis() override;
    Q_DISABLE_COPY(Page1LibraryAnalysis)

    void attach(Page1Enrichment *queue) { m_queue = queue; }

    QCoro::Task<std::optional<LibraryAnalysisOutcome>> analyzeAndEnrichLibrary(
        QString libraryURL, bool forceFull, std::function<void(double)> progress, CancellationToken cancel) override;
    QCoro::Task<> drainPendingEnrichments() override;
    using LocatedCandidates = QList<std::pair<FileIdentity, FileLocation>>;
    // The located candidates, and the same as the tracker records them
    // (their keys made on the pool too, not while the main thread records).
    struct Located {
        LocatedCandidates pairs;
        QList<FileDuplicationTracker::IdentifiedLocation> recorded;
    };
    // The enrichment's files as duplicate candidates, located on the pool.
    QFuture<Located> locateCandidates(const DeferredEnrichment &enrichment) const;

    // The resolution of the links followed by the one of the missing
    // references: the second wins on equal ids, the valid counts add up.
    static LinkResolutionResult mergedResolution(const LinkResolutionResult &links,
                                                 const LinkResolutionResult &missing);
    // The record a full analysis saves (enrichment version 1, no location
    // maps).
    static StoredLibraryData fullAnalysisRecord(const FCPLibraryAnalysisResult &result,
                                                const QList<FCPMediaFile> &mergedSymlinks,
                                                const LinkResolutionResult &resolution, const QDateTime &modified,
                                                const QDateTime &now);
    // Whether a stored record's bundle date is within the freshness window
    // of the bundle's current one (two unreadable dates match).
    static bool isFresh(const QDateTime &stored, const QDateTime &current);

private:
    // What the drain has made of the next enrichment while the one before
    // is applied.
    struct Ahead {
        QFuture<Located> located;
        QFuture<Page1Enrichment::EnrichmentPrework> prework;
    };
    QCoro::Task<> applyDeferredEnrichment(DeferredEnrichment enrichment, QFuture<Located> locating,
                                          std::optional<QFuture<Page1Enrichment::EnrichmentPrework>> prework);
    QCoro::Task<> completeDrainPass();

    Services m_services;
    QPointer<Page1Enrichment> m_queue;
    QThreadPool m_utilityPool;
    // Expires with the analysis: its suspended coroutines end at their next
    // check instead of reaching it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The link targets of a link list, each read against its link's folder.
QSet<QString> linkTargetPaths(const QList<FCPMediaFile> &links);

} // namespace rc
