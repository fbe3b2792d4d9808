// Page 2's rows at scale: twenty registered folders holding 100,000 files
// (100 subfolders of 50 files each per folder), every folder and subfolder
// expanded. Timed against the anchor, a bare preorder walk collecting the
// same rows' paths and depths, in alternating rounds: every row made afresh
// (a new usage version), a rebuild with nothing changed, a state sync that
// brings one folder's rescanned tree (with and without reading the maps
// afterwards). The state sync that finds nothing changed and the light sync
// of the twenty folders are timed alone. Medians; the load average is printed.

#include "BenchFigures.h"
#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "core/AnalysisTaskManager.h"
#include "model/MediaFolderEventBus.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace rc;

namespace {

using rc::bench::median;

constexpr int kFolders = 20;
constexpr int kSubfoldersEach = 100;
constexpr int kFilesEach = 50;
constexpr int kRounds = 15;

// Time that moves a second per reading, so that the light sync's interval
// has always passed; nothing here sleeps.
class SteppingClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override { return m_ms += 1000; }
    QCoro::Task<bool> sleep(std::chrono::milliseconds, CancellationToken) override { co_return true; }

private:
    mutable qint64 m_ms = 0;
};

class Registry final : public MediaFoldersService
{
public:
    QList<MediaFolder> list;
    QSet<QUuid> expandedIds;
    QSet<QString> expandedPaths;
    QHash<QString, SubfolderAnalysisProgress> states;
    QSet<QUuid> none;

    QList<MediaFolder> folders() const override { return list; }
    quint64 revision = 1;
    quint64 stateRevision() const override { return revision; }
    QSet<QUuid> expandedFolderIDs() const override { return expandedIds; }
    QSet<QString> expandedSubfolderPaths() const override { return expandedPaths; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return {}; }
    QList<MediaFolderLightweightState> lightweightStates() const override
    {
        QList<MediaFolderLightweightState> result;
        result.reserve(list.size());
        for (const MediaFolder &folder : list)
            result.append(MediaFolderLightweightState::of(folder));
        return result;
    }
    bool isFolderStructureRestored() const override { return true; }
    const QHash<QString, SubfolderAnalysisProgress> &subfolderAnalysisState() const override { return states; }
    const QSet<QUuid> &pausedTasks() const override { return none; }
    bool isScanComplete() const override { return true; }
    const QSet<QUuid> &backgroundAnalysisFolderIds() const override { return none; }
    QList<MediaFolder> foldersOnSameVolume(const QUuid &) const override { return {}; }
    bool isHighPriorityUIInteractionInProgress() const override { return false; }
    void beginHighPriorityUIInteraction() override {}
    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> addFolder(QString) override
    {
        co_return std::unexpected(MediaFolderError::alreadyExists);
    }
    QCoro::Task<> restoreFull(FolderRestoreProgress) override { co_return; }
    void applyLocalVolumeFlags(const QHash<QUuid, bool> &) override {}
    void toggleFolderExpanded(const QUuid &) override {}
    void toggleSubfolderExpanded(const QString &) override {}
    bool isFolderTreeExpanded(const QUuid &) const override { return true; }
    bool isSubfolderTreeExpanded(const QUuid &, const QString &) const override { return true; }
    void setFolderTreeExpanded(const QUuid &, bool) override {}
    void setSubfolderTreeExpanded(const QUuid &, const QString &, bool) override {}
    void setNeedsGlobalAnalysis(const QUuid &, std::optional<bool>) override {}
    void setHighPriorityUIInteraction() override {}
    QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid) override
    {
        co_return std::expected<void, MediaFolderError>();
    }
    void removeFolder(const QUuid &) override {}
};

class Usage final : public FileUsageService
{
public:
    QHash<QString, UsageColor> colours;
    QSet<QString> used;
    QSet<QString> reusable;
    QSet<QString> reusableFolders;
    qint64 version = 1;

    void updateUsedPaths(const FolderAnalysisResult &) override {}
    qint64 cacheVersion() const override { return version; }
    bool isInitializing() const override { return false; }
    QCoro::Task<> initialize() override { co_return; }
    const QHash<QString, UsageColor> &folderColors() const override { return colours; }
    const QHash<QString, UsageColor> &fileColors() const override { return colours; }
    std::optional<QHash<QString, bool>> filterUsedURLs(const QStringList &paths) const override
    {
        QHash<QString, bool> answer;
        for (const QString &path : paths)
            answer.insert(path, used.contains(path));
        return answer;
    }
    const QSet<QString> &reusableFilePaths() const override { return reusable; }
    const QSet<QString> &reusableFolderPaths() override { return reusableFolders; }
    bool isFolderUsed(const QString &) override { return false; }
    void addUsedFilePaths(const QSet<QString> &) override {}
};

struct Fixture {
    QTemporaryDir dir;
    SteppingClock clock;
    MediaFolderEventBus bus;
    std::unique_ptr<UserDefaults> settings;
    std::unique_ptr<AppPreferences> preferences;
    Registry registry;
    Usage usage;
    std::unique_ptr<DefaultMediaFolderRepository> folderRepository;
    std::unique_ptr<DefaultFileUsageRepository> usageRepository;
    std::unique_ptr<P2RestartProfiler> profiler;
    std::unique_ptr<FolderAnalysisStorageManager> analyses;
    std::unique_ptr<AnalysisTaskManager> tasks;
    std::unique_ptr<Page2ViewModel> model;

    Fixture()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        settings = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/prefs.json"));
        preferences = std::make_unique<AppPreferences>(*settings);
        for (int r = 0; r < kFolders; ++r) {
            MediaFolder folder;
            folder.id = QUuid::createUuid();
            folder.resolvedURL = QStringLiteral("/nowhere/Projects/Project %1").arg(r);
            folder.lastKnownVolumeName = QStringLiteral("Media");
            folder.isFullyLoaded = true;
            folder.isScanComplete = true;
            for (int s = 0; s < kSubfoldersEach; ++s) {
                MediaSubfolder sub;
                sub.id = QUuid::createUuid();
                sub.url = QStringLiteral("%1/Day %2").arg(*folder.resolvedURL).arg(s);
                sub.name = QStringLiteral("Day %1").arg(s);
                for (int f = 0; f < kFilesEach; ++f) {
                    MediaFile file;
                    file.id = QUuid::createUuid();
                    file.name = QStringLiteral("Clip_%1.mov").arg(f, 4, 10, QLatin1Char('0'));
                    file.url = sub.url + u'/' + file.name;
                    file.mediaType = f % 5 == 0 ? MediaKind::image : MediaKind::video;
                    if (f % 3 == 0)
                        usage.used.insert(file.url);
                    sub.files.append(file);
                }
                sub.recalculateCachedCounts();
                registry.expandedPaths.insert(sub.url);
                folder.subfolders.append(sub);
            }
            folder.recalculateCachedCounts();
            registry.expandedIds.insert(folder.id);
            registry.list.append(folder);
        }
        folderRepository = std::make_unique<DefaultMediaFolderRepository>(registry, bus);
        usageRepository = std::make_unique<DefaultFileUsageRepository>(usage, bus);
        profiler = std::make_unique<P2RestartProfiler>(clock);
        analyses = std::make_unique<FolderAnalysisStorageManager>(clock, *profiler);
        tasks = std::make_unique<AnalysisTaskManager>(clock);
        model = std::make_unique<Page2ViewModel>(Page2ViewModel::Services{
            clock, bus, *preferences, *folderRepository, *usageRepository, *analyses, *tasks, *profiler, {},
            [] { return QList<FCPQuickScanService::VolumeInfo>{}; }, {}});
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The anchor: the same rows' paths and depths, in the same order, from a
// plain preorder walk (no sorting, no marks, no maps).
void collectPreorder(const QList<MediaSubfolder> &subfolders, int depth, QList<std::pair<QString, int>> &rows)
{
    for (const MediaSubfolder &sub : subfolders) {
        rows.append({sub.url, depth});
        collectPreorder(sub.subfolders, depth + 1, rows);
        for (const MediaFile &file : sub.files)
            rows.append({file.url, depth + 1});
    }
}

qsizetype preorderWalk(const QList<MediaFolder> &folders)
{
    QList<std::pair<QString, int>> rows;
    for (const MediaFolder &folder : folders) {
        rows.append({*folder.resolvedURL, 0});
        collectPreorder(folder.subfolders, 1, rows);
        for (const MediaFile &file : folder.files)
            rows.append({file.url, 1});
    }
    return rows.size();
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// One file of one folder renamed by a rescan: a new tree for that folder,
// the others' trees as they were.
void renameOneFile(Registry &registry, int round)
{
    MediaFolder &folder = registry.list[round % registry.list.size()];
    MediaSubfolder &sub = folder.subfolders[round % folder.subfolders.size()];
    MediaFile &file = sub.files[0];
    file.name = QStringLiteral("Renamed_%1.mov").arg(2 * round);
    file.url = sub.url + u'/' + file.name;
}

void BM_RowsAgainstPreorderWalk(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QList<double> unchanged;
        QList<double> walk;
        QList<double> oneChanged;
        QList<double> cold;
        QList<double> withMaps;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            // Every row made afresh: a new usage version marks every file
            // again (the sorted children stay cached, as between two usage
            // changes).
            ++f.usage.version;
            timer.start();
            f.model->rows().applyUsageState();
            cold.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            benchmark::DoNotOptimize(preorderWalk(f.registry.list));
            walk.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            f.model->rows().rebuildFlatDisplayItems();
            unchanged.append(timer.nsecsElapsed() / 1e6);
            // A state sync that brings one folder's new tree: that folder's
            // rows are made again, the other nineteen's are copied.
            renameOneFile(f.registry, 2 * round);
            ++f.registry.revision;
            timer.restart();
            f.model->stateSync().syncStateFromRegistry();
            oneChanged.append(timer.nsecsElapsed() / 1e6);
            // The file, parent and first-child maps are made on first use:
            // a changed list followed by their use pays for them too.
            renameOneFile(f.registry, 2 * round + 1);
            timer.restart();
            f.model->stateSync().syncStateFromRegistry();
            benchmark::DoNotOptimize(f.model->rows().navigatorFileMap().size() + f.model->rows().parentURLMap().size()
                                     + f.model->rows().firstChildURLMap().size());
            withMaps.append(timer.nsecsElapsed() / 1e6);
        }
        state.counters["rows"] = double(f.model->rows().flatDisplayItems().size());
        state.counters["walk_ms"] = median(walk);
        state.counters["cold_rebuild_ms"] = median(cold);
        state.counters["cold_ratio"] = median(cold) / median(walk);
        state.counters["unchanged_rebuild_ms"] = median(unchanged);
        state.counters["one_folder_changed_sync_ms"] = median(oneChanged);
        state.counters["one_folder_changed_ratio"] = median(oneChanged) / median(walk);
        state.counters["changed_and_all_maps_ms"] = median(withMaps);
        state.counters["loadavg"] = loadAverage();
    }
}

void BM_StateSyncFindingNothing(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QList<double> sync;
        QList<double> compare;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(f.model->registered().foldersNeedReplacement(f.registry.folders()));
            compare.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            f.model->stateSync().syncStateFromRegistry();
            sync.append(timer.nsecsElapsed() / 1e6);
        }
        bool shared = true;
        for (qsizetype i = 0; i < f.registry.list.size(); ++i)
            shared = shared
                && f.model->registered().folders().at(i).subfolders.isSharedWith(f.registry.list.at(i).subfolders);
        state.counters["compare_ms"] = median(compare);
        state.counters["sync_with_rows_ms"] = median(sync);
        state.counters["shared"] = shared ? 1 : 0;
        state.counters["loadavg"] = loadAverage();
    }
}

void BM_LightSyncOfTwentyFolders(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QList<double> light;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            f.model->registered().syncLightweightFolderStates();
            light.append(timer.nsecsElapsed() / 1e6);
        }
        state.counters["light_ms"] = median(light);
        state.counters["loadavg"] = loadAverage();
    }
}

} // namespace

BENCHMARK(BM_RowsAgainstPreorderWalk)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateSyncFindingNothing)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightSyncOfTwentyFolders)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
