#pragma once

#include <qcoro/qcorotimer.h>

#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "core/AnalysisTaskManager.h"
#include "model/MediaFolderEventBus.h"
#include "pages/mediafolders/Page2Invalidation.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "support/AsyncWaits.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QFutureInterface>
#include <QSignalSpy>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace rc::test {

// The registry as page 2 sees it: published values the test sets, and the
// operations recorded.
class FakeFolders final : public MediaFoldersService
{
public:
    QList<MediaFolder> list;
    quint64 revision = 1;
    QSet<QUuid> expandedIds;
    QSet<QString> expandedPaths;
    SubfolderAnalysisSummary summary;
    QHash<QString, SubfolderAnalysisProgress> subfolderStates;
    QSet<QUuid> paused;
    bool scanComplete = false;
    bool structureRestored = true;
    QSet<QUuid> backgroundIds;
    bool interaction = false;

    QStringList addAttempts;
    QList<QUuid> toggled;
    QList<QHash<QUuid, bool>> localFlagCorrections;
    QList<std::pair<QUuid, std::optional<bool>>> needsGlobalAnalysisWrites;
    QList<QUuid> removed;
    int restoreCalls = 0;
    // Set: restoreFull reports these and waits for release().
    QList<std::pair<QUuid, double>> restoreReports;
    bool holdRestore = false;
    // Runs inside restoreFull (a restore that resolves the folders' paths).
    std::function<void()> onRestore;

    QList<MediaFolder> folders() const override { return list; }
    quint64 stateRevision() const override { return revision; }
    QSet<QUuid> expandedFolderIDs() const override { return expandedIds; }
    QSet<QString> expandedSubfolderPaths() const override { return expandedPaths; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return summary; }
    QList<MediaFolderLightweightState> lightweightStates() const override
    {
        QList<MediaFolderLightweightState> states;
        for (const MediaFolder &folder : list)
            states.append(MediaFolderLightweightState::of(folder));
        return states;
    }
    bool isFolderStructureRestored() const override { return structureRestored; }
    const QHash<QString, SubfolderAnalysisProgress> &subfolderAnalysisState() const override
    {
        return subfolderStates;
    }
    const QSet<QUuid> &pausedTasks() const override { return paused; }
    bool isScanComplete() const override { return scanComplete; }
    const QSet<QUuid> &backgroundAnalysisFolderIds() const override { return backgroundIds; }
    QHash<QUuid, QList<MediaFolder>> nested;
    QList<MediaFolder> foldersOnSameVolume(const QUuid &id) const override { return nested.value(id); }
    bool isHighPriorityUIInteractionInProgress() const override { return interaction; }
    void beginHighPriorityUIInteraction() override { interaction = true; }
    void setHighPriorityUIInteraction() override { interaction = false; }

    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> addFolder(QString path) override
    {
        addAttempts.append(path);
        for (const MediaFolder &folder : std::as_const(list))
            if (folder.resolvedURL == path)
                co_return std::unexpected(MediaFolderError::alreadyExists);
        MediaFolder folder;
        folder.id = QUuid::createUuid();
        folder.resolvedURL = path;
        folder.lastKnownPath = path;
        folder.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        folder.isScanComplete = true;
        folder.isFullyLoaded = true;
        list.append(folder);
        ++revision;
        co_return folder;
    }
    QCoro::Task<> restoreFull(FolderRestoreProgress progress) override
    {
        ++restoreCalls;
        for (const auto &[id, fraction] : std::as_const(restoreReports))
            co_await progress(id, fraction);
        if (onRestore)
            onRestore();
        if (holdRestore) {
            m_restoreLatch = QFutureInterface<void>();
            m_restoreLatch.reportStarted();
            co_await m_restoreLatch.future();
        }
        structureRestored = true;
    }
    void releaseRestore() { m_restoreLatch.reportFinished(); }
    void applyLocalVolumeFlags(const QHash<QUuid, bool> &flags) override { localFlagCorrections.append(flags); }

    void toggleFolderExpanded(const QUuid &id) override
    {
        toggled.append(id);
        if (!expandedIds.remove(id))
            expandedIds.insert(id);
    }
    void toggleSubfolderExpanded(const QString &path) override
    {
        if (!expandedPaths.remove(path))
            expandedPaths.insert(path);
    }
    bool isFolderTreeExpanded(const QUuid &id) const override { return expandedIds.contains(id); }
    bool isSubfolderTreeExpanded(const QUuid &, const QString &path) const override
    {
        return expandedPaths.contains(path);
    }
    QList<std::pair<QUuid, bool>> treeExpansions;
    void setFolderTreeExpanded(const QUuid &id, bool expanded) override
    {
        treeExpansions.append({id, expanded});
        if (expanded)
            expandedIds.insert(id);
        else
            expandedIds.remove(id);
    }
    void setSubfolderTreeExpanded(const QUuid &, const QString &, bool) override {}
    void setNeedsGlobalAnalysis(const QUuid &id, std::optional<bool> needs) override
    {
        needsGlobalAnalysisWrites.append({id, needs});
        for (MediaFolder &folder : list)
            if (folder.id == id)
                folder.needsGlobalAnalysis = needs.value_or(false);
    }
    // Set: each rescan takes this long on that clock.
    Clock *refreshClock = nullptr;
    std::chrono::milliseconds refreshDelay{0};
    QList<QUuid> refreshed;
    QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid id) override
    {
        if (refreshClock)
            (void)co_await refreshClock->sleep(refreshDelay);
        if (std::none_of(list.cbegin(), list.cend(), [&](const MediaFolder &f) { return f.id == id; }))
            co_return std::unexpected(MediaFolderError::notFound);
        refreshed.append(id);
        ++revision;
        co_return std::expected<void, MediaFolderError>();
    }
    void removeFolder(const QUuid &id) override
    {
        removed.append(id);
        list.removeIf([&](const MediaFolder &folder) { return folder.id == id; });
        ++revision;
    }

    MediaFolder &folder(const QUuid &id)
    {
        for (MediaFolder &f : list)
            if (f.id == id)
                return f;
        qFatal("no such folder");
    }

private:
    QFutureInterface<void> m_restoreLatch;
};

// The usage state as page 2 sees it.
class FakeUsage final : public FileUsageService
{
public:
    qint64 version = 0;
    bool initializing = false;
    bool keysBuilt = true;
    QHash<QString, UsageColor> folderColourMap;
    QHash<QString, UsageColor> fileColourMap;
    QSet<QString> used;
    QSet<QString> usedFolders;
    QSet<QString> reusable;
    QSet<QString> reusableFolders;
    int usedLookups = 0;
    int initializeCalls = 0;
    QList<QSet<QString>> addedUsedPaths;

    QList<FolderAnalysisResult> usedPathUpdates;
    void updateUsedPaths(const FolderAnalysisResult &result) override { usedPathUpdates.append(result); }
    qint64 cacheVersion() const override { return version; }
    bool isInitializing() const override { return initializing; }
    QCoro::Task<> initialize() override
    {
        ++initializeCalls;
        co_return;
    }
    const QHash<QString, UsageColor> &folderColors() const override { return folderColourMap; }
    const QHash<QString, UsageColor> &fileColors() const override { return fileColourMap; }
    std::optional<QHash<QString, bool>> filterUsedURLs(const QStringList &paths) const override
    {
        const_cast<FakeUsage *>(this)->usedLookups += int(paths.size()); // paths asked
        if (!keysBuilt)
            return std::nullopt;
        QHash<QString, bool> answer;
        for (const QString &path : paths)
            answer.insert(path, used.contains(path));
        return answer;
    }
    const QSet<QString> &reusableFilePaths() const override { return reusable; }
    const QSet<QString> &reusableFolderPaths() override { return reusableFolders; }
    bool isFolderUsed(const QString &path) override { return usedFolders.contains(path); }
    void addUsedFilePaths(const QSet<QString> &paths) override { addedUsedPaths.append(paths); }
};

inline MediaFile fileAt(const QString &path, MediaKind kind = MediaKind::video,
                        std::optional<QDateTime> modified = std::nullopt)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.mediaType = kind;
    file.sizeBytes = 10;
    file.modificationDate = modified;
    file.creationDate = modified;
    return file;
}

inline MediaSubfolder subfolderAt(const QString &path, QList<MediaFile> files = {},
                                  QList<MediaSubfolder> subfolders = {})
{
    MediaSubfolder subfolder;
    subfolder.id = QUuid::createUuid();
    subfolder.url = path;
    subfolder.name = path.section(u'/', -1);
    subfolder.files = std::move(files);
    subfolder.subfolders = std::move(subfolders);
    subfolder.recalculateCachedCounts();
    return subfolder;
}

inline MediaFolder folderAt(const QString &path, QList<MediaFile> files = {}, QList<MediaSubfolder> subfolders = {})
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = path;
    folder.lastKnownPath = path;
    folder.lastKnownVolumeName = QStringLiteral("Drive");
    folder.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    folder.files = std::move(files);
    folder.subfolders = std::move(subfolders);
    folder.isScanComplete = true;
    folder.isFullyLoaded = true;
    folder.loadingProgress = 1.0;
    folder.loadState = FolderLoadState::complete;
    folder.recalculateCachedCounts();
    return folder;
}

// What page 2's model and its parts are built over: fakes of the registry
// and the usage state, the real analysis store, bus, task manager and
// preferences in a temporary environment, on a fake clock. A test of one
// part builds that part from these (Page2PartRigs.h); Page2Rig builds the
// whole page over them.
struct Page2Fakes {
    TestEnvironment env;
    FakeClock clock;
    MediaFolderEventBus bus;
    UserDefaults settings{env.root() + QStringLiteral("/prefs.json")};
    AppPreferences preferences{settings};
    FakeFolders folders;
    FakeUsage usage;
    DefaultMediaFolderRepository folderRepository{folders, bus};
    DefaultFileUsageRepository usageRepository{usage, bus};
    P2RestartProfiler profiler{clock};
    FolderAnalysisStorageManager analyses{clock, profiler};
    AnalysisTaskManager tasks{clock};
    QList<std::pair<AnalyticsEvent, QVariantMap>> events;
    QList<FCPQuickScanService::VolumeInfo> volumes;
    QStringList analysed; // folders an invalidation asked to re-analyse
    // The one-file analysis: the calls, and the result it gives.
    QStringList fileAnalyses;
    FolderAnalysisResult freshResult;
    // The index's media of a name and size, whatever is asked.
    QList<MediaSourceReference> usagesAnswer;
    MediaDeletionService *deletion = nullptr;
    std::optional<bool> localVolume = true; // none: the volume's own answer
    // The duplicate tracker's places of each identity (empty: none asked).
    std::function<QHash<QString, QList<FileLocation>>(const QList<FileIdentityEntry> &)> duplicateLocations;

    Page2Fakes() = default;
    Q_DISABLE_COPY(Page2Fakes)
    // What the parts' work left on the pool and in the event queue ends
    // before the fakes go.
    ~Page2Fakes()
    {
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    }

    // The mounted volumes as the rows read them.
    std::function<QList<FCPQuickScanService::VolumeInfo>()> mountedVolumes()
    {
        return [this] { return volumes; };
    }
};

inline QStringList rowIdsOf(const Page2Rows &rows)
{
    QStringList ids;
    for (const FolderListItem &row : rows.flatDisplayItems())
        ids.append(row.id);
    return ids;
}
inline QList<int> rowDepthsOf(const Page2Rows &rows)
{
    QList<int> depths;
    for (const FolderListItem &row : rows.flatDisplayItems())
        depths.append(row.depth);
    return depths;
}
inline const FolderListItem &rowOf(const Page2Rows &rows, const QString &id)
{
    for (const FolderListItem &r : rows.flatDisplayItems())
        if (r.id == id)
            return r;
    qFatal("no such row");
}

// One page 2 model over the fakes.
struct Page2Rig : Page2Fakes {
    std::unique_ptr<Page2ViewModel> model;

    ~Page2Rig() { model.reset(); }

    Page2ViewModel &make()
    {
        model.reset();
        Page2ViewModel::Services services{clock,
                                          bus,
                                          preferences,
                                          folderRepository,
                                          usageRepository,
                                          analyses,
                                          tasks,
                                          profiler,
                                          [this](AnalyticsEvent event, QVariantMap parameters) {
                                              events.append({event, parameters});
                                          },
                                          mountedVolumes(),
                                          {}};
        services.analyzeFileUsage = [this](QString url) -> QCoro::Task<FolderAnalysisResult> {
            fileAnalyses.append(url);
            // The real analysis answers from a worker, never within the
            // click; a stored lookup that happens to finish first must not
            // make this fake answer synchronously either.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            co_return freshResult;
        };
        services.libraryUsages = [this](const QString &, qint64) { return usagesAnswer; };
        services.deletion = deletion;
        services.duplicateLocations = duplicateLocations;
        if (localVolume)
            services.isPathOnLocalVolume = [local = *localVolume](const QString &) { return local; };
        model = std::make_unique<Page2ViewModel>(services);
        model->invalidation().analyzeFolderHook = [this](const QString &url) { analysed.append(url); };
        return *model;
    }

    QStringList rowIds() const { return rowIdsOf(model->rows()); }
    QList<int> rowDepths() const { return rowDepthsOf(model->rows()); }
    const FolderListItem &row(const QString &id) const { return rowOf(model->rows(), id); }
};

} // namespace rc::test
