// Page 2's answer to a click while a large media folder refreshes: a folder
// of 50,000 files and a small one of 200 registered through the process's
// own registry and page model. A click selects the small folder (from a
// third, tiny one: selecting the large one would start its analysis) and counts until its analysis shows and its existence check
// has answered, from the moment the click was posted to the event loop.
//
// Side by side in one run, alternating rounds, medians: clicks one after
// another while nothing else runs (the anchor) against the same clicks made
// one after another from the refresh's start to its end (a library links to
// a fifth of the large folder's files and to all of the small one's, so the
// refresh ends with an analysis that matches them); and the largest gap of a
// 10 ms timer on the main thread during the refresh. Target: a click
// within 1.5x of the anchor. Everything lives in a temporary folder removed
// at exit.

#include "BenchFigures.h"
#include "crossindex/CrossAnalysisService.h"
#include "storage/FCPLibraryStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace rc;
using rc::bench::median;

namespace {

constexpr int kLargeFolders = 50;
constexpr int kFilesPerLargeFolder = 1000;
constexpr int kSmallFiles = 200;
constexpr int kRounds = 5;

void makeFiles(const QString &root, int folders, int filesPerFolder)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/Card %2").arg(root).arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(QStringLiteral("%1/C%2.mov").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
}

// Runs the event loop until `done` holds or `limitMs` passed; false then.
template<typename Done>
bool spinUntil(Done done, int limitMs = 120000)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Until the pool has stayed idle for a few looks and no refresh runs.
void settle(const Page2ViewModel &model)
{
    int idle = 0;
    spinUntil([&] {
        idle = QThreadPool::globalInstance()->activeThreadCount() == 0 && model.refresh().updatingFolderIds().isEmpty()
                   ? idle + 1
                   : 0;
        return idle >= 20;
    });
}

std::optional<MediaFolder> folderAt(const QString &path)
{
    for (const MediaFolder &folder : MediaFoldersManager::shared().folders())
        if (folder.resolvedURL == path)
            return folder;
    return std::nullopt;
}

// One click on the small folder, from the large one; ms until it shows.
double click(Page2ViewModel &model, const QString &away, const QString &small)
{
    model.analysis().selectFolder(away);
    QCoreApplication::processEvents();
    bool checked = false;
    const auto connection = QObject::connect(&model.existence(), &Page2ExistenceChecks::existenceCheckFinished, &model,
                                             [&](const QString &url) { checked = checked || url == small; });
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(&model, [&] { model.analysis().selectFolder(small); }, Qt::QueuedConnection);
    double checkedAt = -1, shownAt = -1;
    const bool shown = spinUntil([&] {
        if (checked && checkedAt < 0)
            checkedAt = double(timer.nsecsElapsed()) / 1e6;
        if (shownAt < 0 && model.selection().selectedFolderURL() == small
            && model.selection().analysisResult().totalFiles == kSmallFiles)
            shownAt = double(timer.nsecsElapsed()) / 1e6;
        return checkedAt >= 0 && shownAt >= 0;
    });
    if (qEnvironmentVariableIsSet("RC_BENCH_VERBOSE"))
        std::printf("click: checked %.1f ms, shown %.1f ms\n", checkedAt, shownAt);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return shown ? ms : -1;
}

// A library whose links point at every `every`-th file of the large folder
// and at every file of the small one: both folders' analyses match files.
StoredLibraryData linkingLibrary(const QString &path, const QString &large, const QString &small, int every)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature");
    record.info.url = path;
    record.enrichmentVersion = 6;
    QList<FCPMediaFile> links;
    const auto link = [&](const QString &target) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QFileInfo(target).fileName();
        file.url = path + QStringLiteral("/Day.fcpevent/Original Media/") + file.name;
        file.isSymlink = true;
        file.symlinkTarget = target;
        file.sizeBytes = 1;
        links.append(file);
    };
    for (int f = 0; f < kLargeFolders; ++f)
        for (int i = 0; i < kFilesPerLargeFolder; i += every)
            link(QStringLiteral("%1/Card %2/C%3.mov").arg(large).arg(f).arg(i, 4, 10, QLatin1Char('0')));
    for (int i = 0; i < kSmallFiles; ++i)
        link(QStringLiteral("%1/Card 0/C%2.mov").arg(small).arg(i, 4, 10, QLatin1Char('0')));
    record.originalFiles = QList<FCPMediaFile>();
    record.symbolicLinkFiles = links;
    return record;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    qputenv("HOME", scratch.path().toUtf8());
    qputenv("XDG_DATA_HOME", (scratch.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (scratch.path() + "/cache").toUtf8());
    qputenv("REELCASK_VOLUMES_DIR", (scratch.path() + "/Volumes").toUtf8());
    qputenv("QT_LOGGING_RULES", "*=false");
    QCoreApplication app(argc, argv);

    const QString large = scratch.path() + "/Volumes/Media/Shoot";
    const QString small = scratch.path() + "/Volumes/Media/Stills";
    const QString away = scratch.path() + "/Volumes/Media/Notes";
    makeFiles(large, kLargeFolders, kFilesPerLargeFolder);
    makeFiles(small, 1, kSmallFiles);
    makeFiles(away, 1, 10);

    installApplicationServices();
    {
        const QString library = scratch.path() + "/Volumes/Media/Feature.fcpbundle";
        QDir().mkpath(library);
        CrossAnalysisService::Libraries libraries;
        libraries.insert(library, linkingLibrary(library, large, small, 5));
        FCPLibraryStorageManager::shared().saveLibraryData(library, libraries.value(library));
        bool built = false;
        [](CrossAnalysisService::Libraries libraries, bool *built) -> QCoro::Task<> {
            co_await CrossAnalysisService::shared().buildIndexAsync(std::move(libraries));
            *built = true;
        }(libraries, &built);
        spinUntil([&] { return built; });
    }
    const ApplicationPageModels models = applicationPageModels();
    Page2ViewModel &model = *models.page2;
    MediaFoldersManager &registry = MediaFoldersManager::shared();
    for (const QString &path : {large, small, away}) {
        bool added = false;
        [](MediaFoldersManager &registry, QString path, bool *added) -> QCoro::Task<> {
            const auto result = co_await registry.addFolder(path);
            *added = result.has_value();
        }(registry, path, &added);
        if (!spinUntil([&] { return added; })) {
            std::printf("registering %s failed\n", qPrintable(path));
            return 1;
        }
    }
    settle(model);
    const std::optional<MediaFolder> largeFolder = folderAt(large);
    if (!largeFolder) {
        std::printf("the large folder is not registered\n");
        return 1;
    }
    const QUuid largeId = largeFolder->id;

    QList<double> idle, busy, gaps, refreshes;
    int clicksPerRefresh = 0;
    const int rounds = qEnvironmentVariableIsSet("RC_BENCH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("RC_BENCH_ROUNDS"))
                           : kRounds;
    click(model, away, small); // warm-up
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                settle(model);
                for (int i = 0; i < std::max(clicksPerRefresh, 10); ++i)
                    idle.append(click(model, away, small));
                continue;
            }
            settle(model);
            // The largest gap of a 10 ms timer while the refresh runs.
            QElapsedTimer sinceTick, refresh;
            double largest = 0;
            QTimer ticker;
            ticker.setInterval(10);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                largest = std::max(largest, double(sinceTick.nsecsElapsed()) / 1e6);
                sinceTick.restart();
            });
            bool finished = false;
            const auto connection = QObject::connect(&model.refresh(), &Page2Refresh::refreshCascadeFinished, &model,
                                                     [&] { finished = true; });
            refresh.start();
            sinceTick.start();
            ticker.start();
            model.refresh().refreshFolder(largeId);
            // Clicks one after another until the refresh ends.
            int clicks = 0;
            while (!finished) {
                busy.append(click(model, away, small));
                ++clicks;
            }
            clicksPerRefresh = std::max(clicksPerRefresh, clicks);
            refreshes.append(double(refresh.nsecsElapsed()) / 1e6);
            ticker.stop();
            QObject::disconnect(connection);
            gaps.append(largest);
        }
    }
    const double anchor = median(idle);
    std::printf("load average %s, %d rounds, a folder of %d files refreshing, medians:\n",
                qPrintable(rc::bench::loadAverage()), rounds, kLargeFolders * kFilesPerLargeFolder);
    std::printf("  anchor: a click on the small folder, idle        %8.1f ms\n", anchor);
    std::printf("  the same click during the refresh                 %8.1f ms  ratio %.2f (target 1.5)\n",
                median(busy), median(busy) / anchor);
    std::printf("  slowest click: idle %.1f ms, during the refresh %.1f ms (%lld clicks during refreshes)\n",
                *std::max_element(idle.cbegin(), idle.cend()), *std::max_element(busy.cbegin(), busy.cend()),
                qlonglong(busy.size()));
    std::printf("  the refresh to its end                            %8.1f ms\n", median(refreshes));
    std::printf("  main thread: largest gap of a 10 ms timer          %8.1f ms (worst round %.1f)\n", median(gaps),
                *std::max_element(gaps.cbegin(), gaps.cend()));
    return idle.contains(-1) || busy.contains(-1) ? 1 : 0;
}
