#pragma once

#include "core/Clock.h"
#include "crossindex/GlobalFileUsageView.h"
#include "model/FolderAnalysisResult.h"
#include "model/LibrarySnapshotID.h"
#include "model/MediaFolder.h"
#include "repositories/FileUsageService.h"
#include "storage/StoredGlobalFileUsage.h"
#include "model/UsageColor.h"
#include "usage/GlobalUsageState.h"
#include "usage/UsageFolderColours.h"
#include "usage/UsagePathUpdates.h"
#include "usage/UsagePaths.h"
#include "usage/UsageRestore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class FCPLibraryStorageManager;
class FolderAnalysisStorageManager;
class GlobalFileUsageStorageManager;
class MediaFolderRegistryView;
class MediaFolderStructureStorageManager;
class ReverseIndexView;
struct UsageFingerprint;

// The program-wide answer to "which files and folders does some library use":
// the used and reusable file paths, the used state and colour of every
// registered folder, and the volume-key forms the queries also match (a file
// referenced under another mount point of its volume).
//
// Main thread: every field is read and written there. Heavy work (volume
// keys, ancestor walks, the colour computation, the rebuild from the
// libraries, reading the snapshot) runs on copies in the thread pool and is
// applied back here, unless a newer index refresh (`pathIndexGeneration`) or
// recalculation (`recalcGeneration`) has superseded it. A result is never
// applied inside the call that started its work (usage/BackgroundWork.h).
//
// The used set holds every path as it arrived (the spelling of a folder's
// scan, or of the index) and, beside one that is not canonical, its usage
// key (core/UsageKeys.h); the queries ask for both, so that the answer does
// not depend on which side named the file first.
//
// What a deletion may trust: `isUsageKnown()` is false until the state has
// been restored or built AND the volume-key index of every used path is
// built (no key build pending). Until then `fileUsage` and `filterUsedURLs`
// answer "unknown" (nothing), and the deletion refuses.
class GlobalFileUsageManager final : public FileUsageService, public GlobalFileUsageView
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        GlobalFileUsageStorageManager &snapshots;
        FolderAnalysisStorageManager &folderAnalyses;
        FCPLibraryStorageManager &libraries;
        // Not owned. Null: the installed views (nothing installed: no
        // folders, no index).
        MediaFolderRegistryView *registry = nullptr;
        ReverseIndexView *index = nullptr;
        // Null: the full initialisation has no structures to load.
        MediaFolderStructureStorageManager *structures = nullptr;
        // The number of monitored folders (the snapshot's "libraryCount");
        // empty: 0.
        std::function<qint64()> monitoredFolderCount;
        // Page 2's first-paint gate, on the clock's monotonic milliseconds;
        // empty: closed.
        std::function<qint64()> mediaFoldersActiveUntilMs;
    };

    static constexpr qsizetype kMaxGuardKeys = 500;
    static constexpr std::chrono::milliseconds kRecalculationDelay{300};
    static constexpr qint64 kRecalculateIntervalMs = 1000;
    static constexpr qsizetype kLargeFolderCount = 10000;
    static constexpr qint64 kFirstPaintWaitMs = 1000;

    static GlobalFileUsageManager &shared();

    // Subscribes to nothing and starts nothing; installs itself as the
    // index's usage view while it lives.
    explicit GlobalFileUsageManager(Services services, QObject *parent = nullptr);
    ~GlobalFileUsageManager() override;
    Q_DISABLE_COPY_MOVE(GlobalFileUsageManager)

    // The answers of the subsystems above this one (the monitored folders,
    // page 2's first-paint gate), installed at start-up on the shared
    // instance; empty: the defaults of Services.
    void setNeighbours(std::function<qint64()> monitoredFolderCount, std::function<qint64()> mediaFoldersActiveUntilMs)
    {
        m_services.monitoredFolderCount = std::move(monitoredFolderCount);
        m_services.mediaFoldersActiveUntilMs = std::move(mediaFoldersActiveUntilMs);
    }

    // ---- published state ------------------------------------------------------------
    const QSet<QString> &usedFilePaths() const { return m_state.usedFilePaths; }
    const QSet<QString> &reusableFilePaths() const override { return m_state.reusableFilePaths; }
    const QHash<QString, bool> &cachedFolderStatus() const { return m_state.cachedFolderStatus; }
    const QHash<QString, UsageColor> &folderColors() const override { return m_state.folderColors; }
    const QHash<QString, UsageColor> &fileColors() const override { return m_state.fileColors; }
    const QSet<QString> &normalizedPathCache() const { return m_state.normalizedPathCache; }
    const QSet<QString> &usedFolderPaths() const { return m_state.usedFolderPaths; }
    qint64 cacheVersion() const override { return m_state.cacheVersion; }
    bool needsRecalculation() const { return m_state.needsRecalculation; }
    bool isInitializing() const override { return m_state.isInitializing; }
    bool isInitialized() const { return m_state.isInitialized; }
    bool isLoading() const { return m_state.isLoading; }
    double progress() const { return m_state.progress; }
    qint64 pathIndexGeneration() const { return m_state.pathIndexGeneration; }
    quint64 recalcGeneration() const { return m_state.recalcGeneration; }
    bool isRecalculating() const { return m_state.recalcRunning; }
    qsizetype appliedUsageGuardKeyCount() const { return m_state.appliedUsageGuardKeys.size(); }
    // Background tasks started and not yet applied or dropped (tests).
    int backgroundTaskCount() const { return m_state.backgroundTasks; }

    // ---- what a deletion trusts ---------------------------------------------------------
    bool isUsageKnown() const;
    // Nothing while the usage is not known. The volume key of a path not
    // used by its own text is computed here (not only looked up), so a file
    // a library uses under another mount point counts as used.
    std::optional<bool> fileUsage(const QString &path) const;
    // One entry per distinct path; nothing while the usage is not known.
    std::optional<QHash<QString, bool>> filterUsedURLs(const QStringList &paths) const override;

    // ---- queries (the views and the analysis) ---------------------------------------------
    // The used path itself or its usage key, else its cached volume key;
    // never computes a key.
    bool isFileUsed(const QString &path) const;
    bool isFolderUsed(const QString &folderPath) override;
    const QSet<QString> &reusableFolderPaths() override;

    // ---- updates ---------------------------------------------------------------------------
    void updateUsedPaths(const FolderAnalysisResult &result) override;
    // Off the main thread: the batch's used paths and their ancestors.
    static UsageBatchPayload parentFolderPaths(const QList<FolderAnalysisResult> &results)
    {
        return makeUsageBatchPayload(results);
    }
    void applyPreparedPayload(const QSet<QString> &mergedPaths, const QSet<QString> &parentFolders);
    void addUsedFilePaths(const QSet<QString> &paths) override;
    void removeUsedFilePaths(const QSet<QString> &paths);
    // Everything the usage state holds below the folder goes (used and
    // reusable paths, colours, statuses), and the next results are merged
    // even when equal to earlier ones. What lies inside one of the `kept`
    // folders stays. (Hands the folder to its coroutine as a named value:
    // GCC 12 destroys a temporary passed straight to a coroutine's by-value
    // parameter twice.)
    QCoro::Task<> clearUsageForFolderAsync(const MediaFolder &folder, const QStringList &kept = {})
    {
        return m_updates.clearUsageForFolder(folder, kept);
    }
    // Replaces the used paths by the index's, in the background. An index
    // that is not built, or that is empty while paths are used, is never
    // swapped in: an unloaded index would make every file look unused.
    void refreshFromIndex() override;
    void rebuildNormalizedPathCache(const QSet<QString> &paths);

    // ---- outside writers (the registry's folder removal) ------------------------------------
    void setNeedsRecalculation() { m_state.needsRecalculation = true; }
    void incrementCacheVersion();
    void clearAppliedUsageGuardKeys() { m_state.appliedUsageGuardKeys.clear(); }

    // ---- folder colours ---------------------------------------------------------------------
    void recalculateFolderStatus();
    void refreshFolderColorsForPaths(const QSet<QString> &paths);

    // ---- start-up -----------------------------------------------------------------------------
    QCoro::Task<> loadCacheAsync();
    void applyCachedUsage(const StoredGlobalFileUsage &snapshot, bool initialized);
    void restoreFromAnalysisCache();
    QCoro::Task<> initialize() override;
    QCoro::Task<> handleStructureRestoreCompleted();
    QCoro::Task<> saveGlobalCache();

    // The fingerprint of the registered folders now (main thread).
    UsageFingerprint currentFingerprint() const;

signals:
    void usedFilePathsChanged();
    void cachedFolderStatusChanged();
    void isInitializedChanged();
    void isLoadingChanged();
    void progressChanged();
    void usageKnownChanged();
    // A background task ended (applied or dropped); tests wait on it.
    void backgroundTaskEnded();

private:
    // The parts work on the state in place and reach one another, and the
    // owner's bookkeeping, through the owner.
    friend class UsageFolderColours;
    friend class UsagePathUpdates;
    friend class UsageRestore;

    QList<MediaFolder> registeredFolders() const;
    ReverseIndexView *index() const;
    void setInitialized(bool value);
    void setInitializing(bool value);
    void setProgress(double value);
    // The volume keys of every used path, built in the background; until it
    // has been applied the usage is not known.
    void buildKeyIndex();
    void noteUsageKnownChange(bool before);
    void taskStarted() { ++m_state.backgroundTasks; }
    void taskEnded();

    Services m_services;
    GlobalUsageState m_state;
    UsageFolderColours m_colours{*this, m_state};
    UsagePathUpdates m_updates{*this, m_state};
    UsageRestore m_restore{*this, m_state};
};

} // namespace rc
