#pragma once

#include "library/FCPLibraryLinks.h"
#include "model/FileIdentity.h"
#include "model/MediaFolder.h"
#include "storage/StoredLibraryData.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

// Everything the start-up restore calls in the rest of the system, in one
// place, so that a test puts fakes with their own latency behind it and the
// process wires the shared services (SharedStartupRestoreServices).
//
// Main thread: every call is made there, and the asynchronous ones resume
// there; the heavy work behind them runs in the services' own background
// tasks. None of them fails: their own failures (a missing or unreadable
// file, an empty store) are handled inside them.
class StartupRestoreServices
{
public:
    using Libraries = QHash<QString, StoredLibraryData>;
    // One progress report of the light media-folder restore, awaited by it.
    using LightRestoreProgress =
        std::function<QCoro::Task<>(double fraction, QString message, std::optional<QString> detail)>;

    // What the signature reads of one folder's cached structure.
    struct StructureStamp {
        QDateTime lastScanDate;
        std::optional<qint64> rootItemCount;
    };

    virtual ~StartupRestoreServices() = default;

    // ---- monitored folders ----
    virtual QCoro::Task<> monitoredFoldersBootstrapLoad() = 0;
    // Both of the manager's restore flags are set.
    virtual bool monitoredFoldersRestored() const = 0;

    // ---- media folder registry ----
    virtual QCoro::Task<> restoreMediaFoldersLightweight(LightRestoreProgress progress) = 0;
    virtual QCoro::Task<> restoreMediaFoldersFull() = 0;
    virtual bool mediaFoldersRestored() const = 0;
    virtual QList<MediaFolder> mediaFolders() const = 0;
    virtual QStringList registeredFolderPaths() const = 0;
    // The per-folder structure store.
    virtual bool structuresLoadedFromDisk() const = 0;
    virtual void loadStructuresSynchronously() = 0;
    virtual std::optional<StructureStamp> structureStamp(const QUuid &folderId) const = 0;

    // ---- the JSON cache stores ----
    virtual QCoro::Task<> preloadFolderAnalyses() = 0;
    virtual QCoro::Task<> preloadLibraries() = 0;
    virtual QCoro::Task<Libraries> loadLibraries() = 0;
    virtual QCoro::Task<> loadFileAnalyses() = 0;
    virtual QCoro::Task<> loadDuplicateFiles() = 0;
    virtual QCoro::Task<> loadMetadataCache() = 0;
    // The library store's record as it is now (pending saves included).
    virtual std::optional<StoredLibraryData> currentLibraryRecord(const QString &libraryPath) = 0;
    virtual void saveLibraryRecord(const QString &libraryPath, const StoredLibraryData &record) = 0;

    // ---- library analysis (any thread: called from a background task) ----
    // Whether the library's bundle can be examined now (its folder is there).
    virtual bool isLibraryReachable(const QString &libraryPath) const = 0;
    virtual FCPLibraryAnalyzer::ReclassifiedRecord reclassifySymlinks(const StoredLibraryData &record) const = 0;

    // ---- cross-library index ----
    // Starts reading the saved index, for the load that follows.
    virtual void prefetchSavedIndex() = 0;
    // The saved index is read while the digest it must match is still being
    // made (both take a while for a large library).
    virtual QCoro::Task<bool> loadIndexFromDisk(QFuture<QString> expectedSnapshot, QSet<QString> libraryPaths) = 0;
    virtual QCoro::Task<> buildIndex(Libraries libraries) = 0;
    virtual QCoro::Task<bool> reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                                    QString librarySnapshot, QString mediaSignature) = 0;
    virtual void startIdleWorker() = 0;
    virtual void scheduleMetadataHeal(const QString &reason) = 0;

    // ---- usage and duplicates ----
    virtual QCoro::Task<> loadUsageCache() = 0;
    virtual void restoreUsageFromAnalysisCache() = 0;
    virtual QCoro::Task<> initializeUsage() = 0;
    virtual QCoro::Task<> loadDuplicationTracker() = 0;
    virtual QCoro::Task<> removeDuplicateIdentities(QList<FileIdentity> identities) = 0;
};

} // namespace rc
