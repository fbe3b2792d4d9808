#pragma once

#include "model/FileIdentity.h"
#include "model/FileLocation.h"
#include "model/MediaFolder.h"
#include "model/Page3PreprocessSnapshot.h"
#include "pages/libraries/Page1Types.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QThreadPool;

namespace rc {

class AutoRelinkSnapshotStorageManager;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class FileDuplicationTracker;
class Page3SnapshotStorageManager;
class SymlinkSizeLoader;

// The second stage of learning a library on page 1: the queue of deferred
// enrichments the first stage leaves, its drain (the other half's), and the
// second half of each enrichment: the known locations and the existence map
// into the record, the identities kept for the prune of stale locations, the
// media folders the links point into kept for a refresh, and page 3's and
// the relink snapshots. GUI thread; the lookups, snapshots and probes run on
// pools over copies.
class Page1Enrichment : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FCPLibraryStorageManager &libraryStore;
        CrossStoreDirtyQueue &dirtyQueue;
        FileDuplicationTracker &duplicates;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        SymlinkSizeLoader &sizeLoader;
        // The media-folder registry's folders, in its order.
        std::function<QList<MediaFolder>()> mediaFolders;
        // The analysis and the drain; null: nothing is analysed or drained.
        Page1LibraryPipeline *pipeline = nullptr;
    };

    // The enrichment version of a completed record.
    static constexpr qint64 kEnrichmentVersion = 6;

    // One file of a library as the duplicate check locates it.
    struct DuplicationCandidate {
        QString url;
        bool isSymlink = false;
        QString name;
        qint64 sizeBytes = 0;
    };

    // The parts of the second half that read nothing but the enrichment (its
    // existence map, page 3's snapshot, its links' targets): the drain has
    // them made on a worker while the enrichment before is applied.
    struct EnrichmentPrework {
        QHash<QString, FileExistenceState> existence;
        Page3PreprocessSnapshot page3;
        QStringList targets; // relative ones read against their link's folder
    };

    // `utilityPool` is the page's low-priority pool, for the prune's probes.
    Page1Enrichment(Services services, QThreadPool &utilityPool, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1Enrichment)

    // The queue and the drain's bookkeeping (not published): the first
    // stage appends, the drain takes them.
    QList<DeferredEnrichment> pendingEnrichments;
    QSet<FileIdentity> pendingPruneIdentities;
    QSet<QUuid> pendingRefreshFolderIds;
    bool isDrainingEnrichments = false;

    void startEnrichmentDrain();
    QCoro::Task<> drainPendingEnrichments();

    // Another page's request to analyse a library again (page 3 after a
    // transfer changed the bundle): the full analysis that saves and
    // announces the record, then the drain of the enrichment it queued.
    // Nothing when no record came of it.
    QCoro::Task<std::optional<StoredLibraryData>> analyzeLibraryRecord(QString libraryURL);

    QFuture<EnrichmentPrework> prepareEnrichmentPrework(const DeferredEnrichment &enrichment) const;
    // Without a prework, it is made here.
    QCoro::Task<> finishDeferredEnrichment(DeferredEnrichment enrichment,
                                           QList<std::pair<FileIdentity, FileLocation>> pairs,
                                           std::optional<QFuture<EnrichmentPrework>> prework = std::nullopt);
    static QList<std::pair<FileIdentity, FileLocation>> locateDuplicationCandidates(
        const QList<DuplicationCandidate> &candidates, const QDateTime &now = QDateTime::currentDateTimeUtc());
    QList<QUuid> mediaFolderIdsContainingTargets(const QStringList &targets) const;
    QCoro::Task<> pruneStaleLocations(QSet<FileIdentity> identities);

private:
    void saveEnrichedRecord(const QString &libraryPath, const QHash<QString, QList<FileLocation>> &locations,
                            const std::optional<QHash<QString, FileExistenceState>> &existence);
    // Any thread: the tracker's lookups take its own lock.
    static QHash<QString, QList<FileLocation>> knownLocationsOf(const FileDuplicationTracker &tracker,
                                                                const QList<FCPMediaFile> &files);
    static QHash<QString, FileExistenceState> fileExistenceOf(const DeferredEnrichment &enrichment);

    Services m_services;
    QThreadPool &m_utilityPool;
};

} // namespace rc
