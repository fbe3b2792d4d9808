#pragma once

#include "core/AsyncSemaphore.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "crossindex/AffectedFolderResults.h"
#include "crossindex/AffectedFolderUpdates.h"
#include "crossindex/ReverseIndexData.h"
#include "crossindex/SavedIndexFile.h"
#include "crossindex/StoredCrossAnalysisIndex.h"
#include "crossindex/StoredLocationRefresh.h"
#include "model/FolderAnalysisResult.h"
#include "model/LibrarySnapshotID.h"
#include "storage/ReverseIndexView.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace rc {

class FCPLibraryStorageManager;
class FolderAnalysisStorageManager;

// The cross-library reverse index: for a file path (or its volume key), which
// libraries use the file and how. Bound to the main thread; heavy work (the
// build, one library's pairs, encoding the saved file) runs on copies off it.
//
// Every change of the index goes through one serial path: the start-up build
// or load, each library update, removal, stable-key completion and clearing
// take their turn in call order and apply to the live index, so an update
// that arrives while the start-up build runs is applied after the build is
// installed, and two updates of one library land in the order they were
// asked for.
//
// Installs itself as the stores' ReverseIndexView while it lives.
class CrossAnalysisService : public QObject, public ReverseIndexView
{
    Q_OBJECT
public:
    using Libraries = QHash<QString, StoredLibraryData>;

    static constexpr const char *kIndexFileName = "cross_analysis_index.json";
    static constexpr std::chrono::milliseconds kPersistDelay{5000};

    static CrossAnalysisService &shared();

    CrossAnalysisService(Clock &clock, FCPLibraryStorageManager &libraryStore, FolderAnalysisStorageManager &folderStore,
                         QObject *parent = nullptr);
    ~CrossAnalysisService() override;
    Q_DISABLE_COPY(CrossAnalysisService)

    // ---- ReverseIndexView ----
    LibrarySnapshotID currentSnapshotID() const override;
    bool isIndexReady() const override { return m_isIndexReady; }
    MediaSourceReferenceIndex primaryIndex() const override { return m_index.primaryIndex(); }
    MediaSourceReferenceIndex stableKeyIndex() const override { return m_index.stableKeyIndex(); }

    // ---- building and reading ----
    QCoro::Task<> buildIndexAsync(Libraries libraries);
    std::optional<QList<MediaSourceReference>> references(const QString &path) const;

    // ---- updates and usage queries ----
    QCoro::Task<> updateIndex(QString libraryPath, StoredLibraryData data);
    // Updates the folder analyses that held the library's files, drops its
    // references and tells the usage service and page 2.
    QCoro::Task<> removeLibrary(QString libraryPath, std::optional<StoredLibraryData> oldData = std::nullopt);
    // A folder scan found these files changed: the libraries that use them
    // get their stored locations refreshed and are announced on page 1's bus.
    void refreshLibrariesReferencing(const QSet<QString> &changedPaths);
    // The same for a scan's many paths: looked up on a worker in the index as
    // it is at the call; the two tasks start once the answer is back.
    QCoro::Task<> refreshLibrariesReferencingAsync(QStringList changedPaths);
    void removeLibraryEntries(const QString &libraryPath);
    QCoro::Task<> recomputeSnapshotIDAsync();
    static FolderAnalysisResult libraryMatches(const QString &filePath, const QList<MediaSourceReference> &refs);
    static LibraryMatch makeLibraryMatch(const QString &libraryPath, const QList<MediaSourceReference> &refs,
                                         const QString &filePath);
    // Every indexed library file with this name (letter case aside) and size;
    // nothing below 1 byte. Looked up by name-size key, not by a scan.
    QList<MediaSourceReference> libraryUsages(const QString &fileName, qint64 sizeBytes) const;

    // ---- folder analyses touched by a library change ----
    // One change after the other, in call order, each seeing the stores as
    // the one before left them. In batch mode a single update is only
    // recorded (and returns nothing) until the batch call.
    QCoro::Task<QList<AffectedFolder>> updateAffectedFolders(QString libraryPath,
                                                             std::optional<StoredLibraryData> cachedData,
                                                             std::optional<StoredLibraryData> oldData);
    // The distinct directories recomputed, in no particular order.
    QCoro::Task<QStringList> updateAffectedFoldersBatch(QList<AffectedFolderUpdate> updates);

    // Page 1's batch analyses record their single updates while any batch
    // is open. Batches may overlap (a cancelled run still draining when the
    // next starts): each end closes one, and only the last one open gets
    // every update recorded meanwhile, for the batch call; the others get
    // nothing, so no batch empties another's.
    bool affectedBatchMode() const { return m_affected.batchMode(); }
    void beginAffectedBatch() { m_affected.beginBatch(); }
    QList<AffectedFolderUpdate> endAffectedBatch() { return m_affected.endBatch(); }
    // Page 1's quick scans hold back the index-changed notices the same way:
    // the last hold to end gets every held library path.
    bool suppressIndexChangedDuringQuickScan() const { return m_affected.holdsIndexChanged(); }
    void beginIndexChangedHold() { m_affected.beginIndexChangedHold(); }
    QStringList endIndexChangedHold() { return m_affected.endIndexChangedHold(); }

    // Asks the duplicate tracker again where each file of these libraries
    // lives and stores the answers that differ. One library at a time.
    QCoro::Task<> refreshStoredLibraryLocations(QStringList libraryPaths) { return m_locations.refresh(std::move(libraryPaths)); }

    // ---- persistence ----
    // Adopts the saved index when it was written for these libraries (the
    // digest, made meanwhile, says so); reads the file while the digest is made.
    QCoro::Task<bool> loadIndexFromDisk(QFuture<QString> expectedHash, QSet<QString> libraryPaths);
    // Starts reading the saved file now; the next loadIndexFromDisk takes
    // this read instead of starting its own. The start-up reads it while the
    // stores load: its 30-60 MB are half a second of a large library's start.
    void prefetchSavedIndex();
    void schedulePersist();
    QCoro::Task<> persistIndex();
    void flushNow();
    void prepareForFactoryReset();
    void clearIndex();

    // ---- state ----
    const QSet<QString> &indexedLibraryPaths() const { return m_indexedLibraryPaths; }
    // Name-size keys of every file of every indexed library now.
    // (Made on each call: the index keeps them as its name-size keys.)
    QSet<QString> libraryRefKeys() const { return m_index.libraryRefKeys(); }
    bool hasMeaningfulIndex() const { return m_hasMeaningfulIndex; }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }
    bool hasPendingPersist() const;
    QString indexFilePath() const { return m_file.path(); }
    // Resolves once every change asked for so far has been applied (tests).
    QCoro::Task<> waitForIndexChanges();
    // Waits until every write asked for so far has ended.
    void waitForWrites() { m_file.waitForWrites(); }

private:
    // Starts the location refresh of these libraries and their announcement
    // on page 1's bus, as two later main-thread tasks; nothing when empty.
    void startLocationRefresh(const QStringList &libraries);
    void dropLibraryEntries(const QString &libraryPath);
    QCoro::Task<> completeStableKeys(QStringList paths);
    void applyStableKeys(const QHash<QString, QString> &volumeKeys);
    void applySerially(std::function<void()> change);
    void installIndex(ReverseIndexData data, const LibrarySnapshotID &snapshot);
    void setSnapshotID(const LibrarySnapshotID &id);
    Libraries currentStoredLibraries();
    FCPLibraryStorageManager &libraryStore() const { return m_libraryStore; }

    Clock &m_clock;
    FCPLibraryStorageManager &m_libraryStore;

    ReverseIndexData m_index;
    bool m_isIndexReady = false;
    QSet<QString> m_indexedLibraryPaths;
    mutable QMutex m_snapshotLock; // the stores read the snapshot from any thread
    LibrarySnapshotID m_currentSnapshotID;
    bool m_hasMeaningfulIndex = false;
    bool m_factoryResetInProgress = false;
    bool m_flushAtTermination = true;

    // One turn at a time: the serial path of every index change.
    AsyncSemaphore m_turn{1};
    // Its read started ahead (prefetchSavedIndex) waits there until the
    // load takes it; dropped by whatever empties or abandons the index.
    SavedIndexFile m_file;

    // After m_index, which it reads.
    AffectedFolderUpdates m_affected;
    StoredLocationRefresh m_locations;
};

} // namespace rc
