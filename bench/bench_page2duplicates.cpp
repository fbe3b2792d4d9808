// Page 2's answer to a click on a folder whose files have many copies
// elsewhere, in the window itself (offscreen unless QT_QPA_PLATFORM says
// otherwise): the application's page models and screens over two media
// folders of 250 clips each, registered through the process's own registry,
// and a duplicate tracker that knows two of the first folder's clips at one
// more place ("Few": 2 duplicates) and every clip of the second at two more
// places ("Many": 500 duplicates). A library links to a fifth of each.
//
// A click is a mouse press and release posted to the folder list on the
// folder's row, counted from the moment it was posted until the analysis
// pane has painted that folder's analysis with all its duplicates (they join
// the shown result after a lookup of their own): what the user waits for.
//
// Side by side in one run, alternating clicks (Few, Many, Few, ...), medians
// and their ratio; the target is a ratio near 1, the duplicates card costing
// its visible rows only. RC_BENCH_ROUNDS sets the clicks of each side,
// RC_BENCH_VERBOSE prints each click. RC_BENCH_HOLD=S keeps the window up S
// seconds at the end with "Many" selected (RC_BENCH_HOLD_FEW: "Few"), for a
// screenshot; RC_BENCH_WIDTH sets the window's width. Everything lives in a
// temporary folder removed at exit.

#include "BenchFigures.h"
#include "Page2PaneClick.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "shell/DarkAppearance.h"
#include "shell/StartupScreenSource.h"
#include "storage/FCPLibraryStorageManager.h"
#include "usage/FileDuplicationTracker.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ApplicationServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace rc;
using namespace rc::bench;

namespace {

constexpr int kClips = 250;
constexpr int kRounds = 15;
constexpr qint64 kFewSizes = 2000000;
constexpr qint64 kManySizes = 3000000;
constexpr int kFewDuplicates = 2;
constexpr int kManyDuplicates = 2 * kClips;

QString clipName(int index)
{
    return QStringLiteral("C%1.mov").arg(index, 4, 10, QLatin1Char('0'));
}

// Sparse files: their sizes tell the folders' clips apart and cost no disk.
void makeClips(const QString &folder, qint64 sizeBase)
{
    QDir().mkpath(folder);
    for (int i = 0; i < kClips; ++i) {
        QFile file(folder + u'/' + clipName(i));
        if (file.open(QIODevice::WriteOnly))
            file.resize(sizeBase + i);
    }
}

// A library whose links point at every fifth clip of both folders.
StoredLibraryData linkingLibrary(const QString &path, const QString &few, const QString &many)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature");
    record.info.url = path;
    record.enrichmentVersion = 6;
    QList<FCPMediaFile> links;
    for (const auto &[folder, sizes] : {std::pair{few, kFewSizes}, std::pair{many, kManySizes}})
        for (int i = 0; i < kClips; i += 5) {
            FCPMediaFile file;
            file.id = QUuid::createUuid();
            file.name = clipName(i);
            file.url = path + QStringLiteral("/Day.fcpevent/Original Media/") + file.name;
            file.isSymlink = true;
            file.symlinkTarget = folder + u'/' + clipName(i);
            file.sizeBytes = sizes + i;
            links.append(file);
        }
    record.originalFiles = QList<FCPMediaFile>();
    record.symbolicLinkFiles = links;
    return record;
}

bool prepare(const QString &volumes, const QString &few, const QString &many)
{
    makeClips(few, kFewSizes);
    makeClips(many, kManySizes);
    FileDuplicationTracker &tracker = FileDuplicationTracker::shared();
    QCoro::waitFor(tracker.loadAsync());
    QList<FileDuplicationTracker::IdentifiedLocation> elsewhere;
    const QDateTime seen = QDateTime::currentDateTimeUtc();
    const auto copyAt = [&](const QString &folder, int clip, qint64 sizes) {
        elsewhere.append({FileIdentity{clipName(clip), sizes + clip},
                          FileLocation{QStringLiteral("Backup"), QStringLiteral("Backup"), folder + clipName(clip), true,
                                       seen, std::nullopt},
                          {}});
    };
    for (int i = 0; i < kFewDuplicates; ++i)
        copyAt(QStringLiteral("/Volumes/Backup/Client Reviews/Second Cut/Exports/"), i, kFewSizes);
    for (int day = 1; day <= kManyDuplicates / kClips; ++day)
        for (int i = 0; i < kClips; ++i)
            copyAt(QStringLiteral("/Volumes/Backup/Day %1/").arg(day), i, kManySizes);
    QCoro::waitFor(tracker.recordLocations(elsewhere));

    const QString library = volumes + QStringLiteral("/Media/Feature.fcpbundle");
    QDir().mkpath(library);
    CrossAnalysisService::Libraries libraries;
    libraries.insert(library, linkingLibrary(library, few, many));
    FCPLibraryStorageManager::shared().saveLibraryData(library, libraries.value(library));
    bool built = false;
    // The records handed over as a named copy: GCC 12 destroys a temporary
    // passed straight to a coroutine's by-value parameter twice.
    [](CrossAnalysisService::Libraries libraries, bool *built) -> QCoro::Task<> {
        co_await CrossAnalysisService::shared().buildIndexAsync(std::move(libraries));
        *built = true;
    }(libraries, &built);
    if (!spinUntil([&] { return built; }))
        return false;
    for (const QString &path : {few, many}) {
        bool added = false;
        bool done = false;
        [](QString path, bool *added, bool *done) -> QCoro::Task<> {
            const auto result = co_await MediaFoldersManager::shared().addFolder(path);
            *added = result.has_value();
            *done = true;
        }(path, &added, &done);
        if (!spinUntil([&] { return done; }) || !added)
            return false;
    }
    return true;
}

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

void settle()
{
    int idle = 0;
    spinUntil([&] {
        idle = QThreadPool::globalInstance()->activeThreadCount() == 0 ? idle + 1 : 0;
        return idle >= 20;
    });
}

// Ms from the posted click on `url`'s row until its analysis painted with
// all its duplicates; -1 when it never did.
double click(FolderListView &list, PaneWatch &watch, const QString &url, qsizetype duplicates, int limitMs = 30000)
{
    return clickFolderRow(
        list, watch, url,
        [duplicates](const FolderAnalysisResult &shown) {
            return shown.totalFiles == kClips
                && shown.duplicateFiles.value_or(QList<DuplicateFileInfo>()).size() == duplicates;
        },
        limitMs);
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyDarkAppearance(app); // as the application looks, for a screenshot
    setLocalizationLanguage(QLocale::English);

    installApplicationServices();
    const QString volumes = scratch.path() + "/Volumes";
    const QString few = volumes + QStringLiteral("/Media/Few");
    const QString many = volumes + QStringLiteral("/Media/Many");
    if (!prepare(volumes, few, many)) {
        std::printf("registering the folders failed\n");
        return 1;
    }
    const ApplicationPageModels models = applicationPageModels();
    Page2ViewModel &model = *models.page2;
    ReadySource source;
    ContentView window(source, AppPreferences::shared(), applicationShellPages(models));
    const int width = qEnvironmentVariableIsSet("RC_BENCH_WIDTH") ? qEnvironmentVariableIntValue("RC_BENCH_WIDTH") : 1400;
    window.resize(width, 900);
    window.show();
    window.content()->selectPageIfReady(PageTab::page2);
    auto *screen = qobject_cast<Page2ContentView *>(window.content()->pageScreen(PageTab::page2));
    FolderListView *list = screen ? screen->findChild<FolderListView *>() : nullptr;
    if (!list) {
        std::printf("page 2's screen is not there\n");
        return 1;
    }
    // On a real display the window maps a while after show(), and the rows
    // come with the page's restore.
    const auto *rows = static_cast<const FolderListModel *>(list->model());
    spinUntil([&] {
        return window.windowHandle() && window.windowHandle()->isExposed() && rows->rowOf(few) >= 0
            && rows->rowOf(many) >= 0;
    });
    settle();
    PaneWatch watch(model, *screen->analysisPanel());
    const bool verbose = qEnvironmentVariableIsSet("RC_BENCH_VERBOSE");
    const int rounds =
        qEnvironmentVariableIsSet("RC_BENCH_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("RC_BENCH_ROUNDS")) : kRounds;

    // The first clicks analyse each folder; the rounds then show the stored
    // analyses, as a return to a folder does.
    // On a real display the first press can come before the list takes
    // presses (the page still fading in): a warm-up click is tried again.
    const auto warmUp = [&](const QString &url, qsizetype duplicates) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (click(*list, watch, url, duplicates, 5000) >= 0)
                return true;
            settle();
        }
        return false;
    };
    for (int i = 0; i < 2; ++i) {
        if (!warmUp(few, kFewDuplicates) || !warmUp(many, kManyDuplicates)) {
            const FolderAnalysisResult &shown = model.selection().analysisResult();
            std::printf("a warm-up click never painted (shown: %s, %lld files, %lld duplicates)\n",
                        qPrintable(model.selection().selectedFolderURL().value_or(QString())),
                        qlonglong(shown.totalFiles),
                        qlonglong(shown.duplicateFiles.value_or(QList<DuplicateFileInfo>()).size()));
            return 1;
        }
        settle();
    }
    QList<double> fewClicks, manyClicks;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool isMany = (side == 0) == (round % 2 == 0);
            const double ms = isMany ? click(*list, watch, many, kManyDuplicates) : click(*list, watch, few, kFewDuplicates);
            (isMany ? manyClicks : fewClicks).append(ms);
            if (verbose)
                std::printf("click %s: %.1f ms\n", isMany ? "many" : "few", ms);
            settle();
        }
    }
    std::printf("load average %s, %d clicks each, alternating, in the window, medians:\n", qPrintable(loadAverage()),
                rounds);
    std::printf("  anchor: a click on a folder of %d clips with %d duplicates until painted %8.1f ms\n", kClips,
                kFewDuplicates, median(fewClicks));
    std::printf("  the same click on a folder of %d clips with %d duplicates            %8.1f ms  ratio %.2f\n",
                kClips, kManyDuplicates, median(manyClicks), median(manyClicks) / median(fewClicks));
    std::printf("  slowest: %.1f ms and %.1f ms\n", *std::max_element(fewClicks.cbegin(), fewClicks.cend()),
                *std::max_element(manyClicks.cbegin(), manyClicks.cend()));
    if (const int hold = qEnvironmentVariableIntValue("RC_BENCH_HOLD"); hold > 0) {
        const bool showFew = qEnvironmentVariableIsSet("RC_BENCH_HOLD_FEW");
        click(*list, watch, showFew ? few : many, showFew ? kFewDuplicates : kManyDuplicates);
        settle();
        std::printf("holding the window %d s\n", hold);
        std::fflush(stdout);
        QElapsedTimer held;
        held.start();
        spinUntil([&] { return held.elapsed() > hold * 1000; }, hold * 1000 + 1000);
    }
    return fewClicks.contains(-1) || manyClicks.contains(-1) ? 1 : 0;
}
