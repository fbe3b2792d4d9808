// Page 2's answer to a click while a large media folder refreshes, in the
// window itself (offscreen unless QT_QPA_PLATFORM says otherwise): the
// application's page models and screens over the installation of
// Page2RefreshFixture.h, the refresh started as the row's refresh button
// starts it, after the large folder's files changed.
//
// A click is a mouse press and release posted to the folder list on the
// small folder's row (from the tiny one, whose analysis is shown first:
// selecting the large one would start its analysis), counted from the
// moment it was posted until the analysis pane paints the small folder's
// analysis: what the user waits for. Posted, not sent: a real click waits in
// the event queue behind whatever the main thread is doing.
//
// Side by side in one run, alternating rounds, medians: clicks one after
// another while nothing else runs (the anchor) against the same clicks made
// one after another from the refresh's start to its end; and the largest gap
// of a 10 ms timer on the main thread during the refresh against the same
// gap during the idle clicks. Target: a click within 1.5x of the anchor.
// RC_BENCH_ROUNDS sets the rounds, RC_BENCH_VERBOSE prints each click.
// Everything lives in a temporary folder removed at exit.

#include "BenchFigures.h"
#include "Page2PaneClick.h"
#include "Page2RefreshFixture.h"
#include "StallMeter.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "shell/StartupScreenSource.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ApplicationServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace rc;
using namespace rc::bench;

namespace {

constexpr int kRounds = 5;

// For lining the rounds up with a profile taken with `perf record -k CLOCK_MONOTONIC`.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The start-up as done: the window shows the pages at once.
class ReadySource final : public StartupScreenSource
{
public:
    Phase phase() const override { return Phase::ready; }
    double progress() const override { return 1; }
    QString message() const override { return {}; }
    QStringList detailLines() const override { return {}; }
    bool hasBootstrapTask() const override { return false; }
    void startIfNeeded() override {}
    void retryAfterFailure() override {}
    void cancel() override {}
};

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

// The largest gap of a 10 ms timer on the main thread while it lives. The
// clicks' own work (the pane rebuilt for the selection and again when its
// duplicates arrive) lies in these gaps too: the idle clicks' largest gap
// is the anchor of the refresh's.
StallMeter gapWatch(bool verbose)
{
    return StallMeter(10, [verbose](double gap) {
        if (verbose && gap > 50)
            std::printf("main thread: a gap of %.1f ms ending at %.6f s (monotonic)\n", gap, monotonicSeconds());
    });
}

class Clicker
{
public:
    Clicker(Page2ViewModel &model, Page2ContentView &screen)
        : m_model(model), m_list(*screen.findChild<FolderListView *>()),
          m_watch(model, *screen.analysisPanel())
    {
    }

    // Ms from the posted click on `url`'s row until its analysis painted;
    // -1 when it never did.
    double click(const QString &url, qint64 files)
    {
        return clickFolderRow(m_list, m_watch, url,
                              [files](const FolderAnalysisResult &shown) { return shown.totalFiles == files; });
    }

private:
    Page2ViewModel &m_model;
    FolderListView &m_list;
    PaneWatch m_watch;
};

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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setLocalizationLanguage(QLocale::English);

    installApplicationServices();
    Page2RefreshFolders folders;
    if (!preparePage2Refresh(scratch.path() + "/Volumes", folders)) {
        std::printf("registering the folders failed\n");
        return 1;
    }
    const ApplicationPageModels models = applicationPageModels();
    Page2ViewModel &model = *models.page2;
    ReadySource source;
    ContentView window(source, AppPreferences::shared(), applicationShellPages(models));
    window.resize(1400, 900);
    window.show();
    window.content()->selectPageIfReady(PageTab::page2);
    auto *screen = qobject_cast<Page2ContentView *>(window.content()->pageScreen(PageTab::page2));
    if (!screen || !screen->findChild<FolderListView *>()) {
        std::printf("page 2's screen is not there\n");
        return 1;
    }
    settle(model);
    const std::optional<MediaFolder> largeFolder = folderAt(folders.large);
    if (!largeFolder) {
        std::printf("the large folder is not registered\n");
        return 1;
    }
    const QUuid largeId = largeFolder->id;
    Clicker clicker(model, *screen);
    const bool verbose = qEnvironmentVariableIsSet("RC_BENCH_VERBOSE");
    // From the tiny folder to the small one: the time of the second.
    const auto click = [&](const char *side) {
        if (clicker.click(folders.away, 10) < 0)
            return -1.0;
        const double ms = clicker.click(folders.small, kSmallFiles + kSmallCopies);
        if (verbose)
            std::printf("click %s: %.1f ms\n", side, ms);
        return ms;
    };

    QList<double> idle, busy, idleGaps, gaps, refreshes;
    int clicksPerRefresh = 0;
    const int rounds = qEnvironmentVariableIsSet("RC_BENCH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("RC_BENCH_ROUNDS"))
                           : kRounds;
    click("warm-up");
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                settle(model);
                const StallMeter watch = gapWatch(verbose);
                for (int i = 0; i < std::max(clicksPerRefresh, 10); ++i)
                    idle.append(click("idle"));
                idleGaps.append(watch.longestMs());
                continue;
            }
            changeLargeFolder(folders.large, round);
            settle(model);
            QElapsedTimer refresh;
            bool finished = false;
            const auto connection = QObject::connect(&model.refresh(), &Page2Refresh::refreshCascadeFinished, &model,
                                                     [&] { finished = true; });
            refresh.start();
            const StallMeter watch = gapWatch(verbose);
            // What the row's refresh button calls.
            if (verbose)
                std::printf("refresh starts at %.6f s (monotonic)\n", monotonicSeconds());
            model.refresh().refreshFolder(largeId);
            int clicks = 0;
            while (!finished) {
                busy.append(click("during"));
                ++clicks;
            }
            if (verbose)
                std::printf("refresh ends at %.6f s (monotonic)\n", monotonicSeconds());
            clicksPerRefresh = std::max(clicksPerRefresh, clicks);
            refreshes.append(double(refresh.nsecsElapsed()) / 1e6);
            QObject::disconnect(connection);
            gaps.append(watch.longestMs());
        }
    }
    const double anchor = median(idle);
    std::printf("load average %s, %d rounds, a folder of %d files refreshing, in the window, medians:\n",
                qPrintable(loadAverage()), rounds, kLargeFolders * kFilesPerLargeFolder);
    std::printf("  anchor: a click on the small folder until its analysis paints, idle %8.1f ms\n", anchor);
    std::printf("  the same click during the refresh                                  %8.1f ms  ratio %.2f "
                "(target 1.5)\n",
                median(busy), median(busy) / anchor);
    std::printf("  slowest click: idle %.1f ms, during the refresh %.1f ms (%lld clicks during refreshes)\n",
                *std::max_element(idle.cbegin(), idle.cend()), *std::max_element(busy.cbegin(), busy.cend()),
                qlonglong(busy.size()));
    std::printf("  the refresh to its end                                             %8.1f ms\n",
                median(refreshes));
    std::printf("  main thread: largest gap of a 10 ms timer during the idle clicks   %8.1f ms (worst round "
                "%.1f)\n",
                median(idleGaps), *std::max_element(idleGaps.cbegin(), idleGaps.cend()));
    std::printf("  main thread: largest gap of a 10 ms timer during the refresh       %8.1f ms (worst round "
                "%.1f)\n",
                median(gaps), *std::max_element(gaps.cbegin(), gaps.cend()));
    return idle.contains(-1) || busy.contains(-1) ? 1 : 0;
}
