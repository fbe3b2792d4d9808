// Adding a folder of 20 libraries on page 1, 5,000 media files each (5
// events of 500 originals stored in the bundle and 500 links to footage on a
// volume), through the process's own page model: registration, the add
// pipeline (at most three analyses at once), and the drain of the deferred
// enrichments, until the last library's record is complete.
//
// Side by side in one run, alternating rounds, medians, as a ratio: the
// anchor is the bare work a user's alternative would do at least, the bundle
// analysis and the link resolution of the same libraries, three at a time.
// Also the largest gap of a 10 ms timer on the main thread while the model
// works (the target is 50 ms), and the duplicate tracker's and the metadata
// cache's writes per drain pass. Everything lives in a temporary folder
// removed at exit.

#include "crossindex/CrossAnalysisService.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "library/FCPLibraryAnalyzer.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1ViewModel.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace rc;

namespace {

constexpr int kLibraries = 20;
constexpr int kEvents = 5;
constexpr int kOriginalsPerEvent = 500;
constexpr int kLinksPerEvent = 500;
constexpr int kRounds = 3;
constexpr int kLibrariesAtOnce = 3;

void writeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot write the fixture");
}

// The libraries' folder, with every link's target present on the volume.
QStringList makeFixture(const QString &folder, const QString &volume)
{
    QStringList libraries;
    for (int l = 0; l < kLibraries; ++l) {
        const QString bundle = folder + QStringLiteral("/Library %1.fcpbundle").arg(l);
        libraries.append(bundle);
        for (int e = 0; e < kEvents; ++e) {
            const QString media = bundle + QStringLiteral("/Event %1/Original Media").arg(e);
            const QString footage = volume + QStringLiteral("/Footage/L%1/E%2").arg(l).arg(e);
            QDir().mkpath(media);
            QDir().mkpath(footage);
            for (int i = 0; i < kOriginalsPerEvent; ++i)
                writeSparse(media + QStringLiteral("/C%1-%2-%3.mov").arg(l).arg(e).arg(i), 100'000'000 + i);
            for (int i = 0; i < kLinksPerEvent; ++i) {
                const QString target = footage + QStringLiteral("/T%1-%2-%3.mov").arg(l).arg(e).arg(i);
                writeSparse(target, 50'000'000 + i);
                const QByteArray at = QFile::encodeName(media + QStringLiteral("/T%1-%2-%3.mov").arg(l).arg(e).arg(i));
                if (::symlink(QFile::encodeName(target).constData(), at.constData()) != 0)
                    qFatal("cannot create a link");
            }
        }
    }
    return libraries;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// The anchor: analysis and link resolution of every library, three at once.
double anchorMs(const QStringList &libraries)
{
    QThreadPool three;
    three.setMaxThreadCount(kLibrariesAtOnce);
    QElapsedTimer timer;
    timer.start();
    qsizetype links = 0;
    std::vector<qsizetype> counts(size_t(libraries.size()), 0);
    QtConcurrent::blockingMap(&three, libraries, [&](const QString &library) {
        const std::optional<FCPLibraryAnalysisResult> result = FCPLibraryAnalyzer::analyze(library, false);
        if (!result)
            qFatal("the anchor's analysis failed");
        const SymlinkEnrichmentResult resolved =
            LibrarySymlinkResolution::resolveLibrarySymlinks(result->symbolicLinkFiles, library, false, 8);
        counts[size_t(libraries.indexOf(library))] = resolved.hydratedFiles.size();
    });
    for (qsizetype count : counts)
        links += count;
    if (links != qsizetype(kLibraries) * kEvents * kLinksPerEvent)
        qFatal("the anchor resolved %lld links", qlonglong(links));
    return double(timer.nsecsElapsed()) / 1e6;
}

struct ModelRun {
    double ms = 0;
    double largestGapMs = 0;
    int trackerWrites = 0;
    int metadataWrites = 0;
};

// The model's add operation, drain included, with the main thread's
// largest stall; the folder is removed again afterwards.
ModelRun modelRun(Page1ViewModel &model, const QString &folder, const QStringList &libraries,
                  const QString &trackerFile, const QString &metadataFile)
{
    ModelRun run;
    QFileSystemWatcher writes;
    writes.addPath(QFileInfo(trackerFile).path());
    QStringList seenTracker, seenMetadata;
    // A write replaces the file (rename), which the folder's watcher sees.
    QDateTime trackerStamp = QFileInfo(trackerFile).lastModified();
    QDateTime metadataStamp = QFileInfo(metadataFile).lastModified();
    QObject::connect(&writes, &QFileSystemWatcher::directoryChanged, [&] {
        const QDateTime tracker = QFileInfo(trackerFile).lastModified();
        if (tracker != trackerStamp) {
            trackerStamp = tracker;
            ++run.trackerWrites;
        }
        const QDateTime metadata = QFileInfo(metadataFile).lastModified();
        if (metadata != metadataStamp) {
            metadataStamp = metadata;
            ++run.metadataWrites;
        }
    });

    bool finished = false;
    const QMetaObject::Connection done =
        QObject::connect(&model.addFolders(), &Page1AddFolders::addOperationFinished, [&] { finished = true; });
    QEventLoop loop;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setInterval(10);
    FCPLibraryStorageManager &store = FCPLibraryStorageManager::shared();
    const auto complete = [&] {
        if (!finished || model.enrichment().isDrainingEnrichments || !model.enrichment().pendingEnrichments.isEmpty())
            return false;
        for (const QString &library : libraries) {
            const std::optional<StoredLibraryData> record = store.libraryData(library);
            if (!record || record->enrichmentVersion != Page1Enrichment::kEnrichmentVersion)
                return false;
        }
        return true;
    };
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.largestGapMs = std::max(run.largestGapMs, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        if (complete())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    gap.start();
    ticker.start();
    model.addFolders().startAddMonitoringFolders({folder}, false, std::nullopt);
    loop.exec();
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    ticker.stop();
    QObject::disconnect(done);
    // Let the last writes land before they are counted.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
    for (const MonitoredFolder &entry : QList<MonitoredFolder>(folders.folders()))
        folders.removeFolder(entry.id);
    // The removal's own work (the index's removals, the snapshot ids they
    // recompute) ends before the next round starts, so that no round pays
    // for the one before.
    QElapsedTimer removal;
    removal.start();
    int idleChecks = 0;
    while (idleChecks < 5 && removal.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        idleChecks = QThreadPool::globalInstance()->activeThreadCount() == 0 ? idleChecks + 1 : 0;
        QThread::msleep(10);
    }
    return run;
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
    QCoreApplication app(argc, argv);

    const QString volume = scratch.path() + "/Volumes/Media";
    const QString folder = volume + "/Libraries";
    const QStringList libraries = makeFixture(folder, volume);

    installApplicationServices();
    const ApplicationPageModels models = applicationPageModels();
    Page1ViewModel &model = *models.page1;
    const QString storage = scratch.path() + "/data/com.Quillmoor.reelcask";
    const QString trackerFile = storage + "/" + QLatin1String(FileDuplicationTracker::kStorageFileName);
    const QString metadataFile = storage + "/global_file_metadata_cache.json";

    // A warm-up of each, so that both read a bundle whose metadata is cached.
    anchorMs(libraries);
    modelRun(model, folder, libraries, trackerFile, metadataFile);

    std::vector<double> anchor, page, gaps;
    int trackerWrites = 0, metadataWrites = 0;
    // RC_BENCH_ROUNDS: fewer rounds while looking at one.
    const int rounds = qEnvironmentVariableIsSet("RC_BENCH_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("RC_BENCH_ROUNDS"))
                                                                    : kRounds;
    for (int round = 0; round < rounds; ++round) {
        anchor.push_back(anchorMs(libraries));
        const ModelRun run = modelRun(model, folder, libraries, trackerFile, metadataFile);
        page.push_back(run.ms);
        gaps.push_back(run.largestGapMs);
        trackerWrites = std::max(trackerWrites, run.trackerWrites);
        metadataWrites = std::max(metadataWrites, run.metadataWrites);
    }
    const double a = median(anchor);
    std::printf("load average %.2f, %d rounds, %d libraries of %d files (half links), medians:\n", loadAverage(),
                rounds, kLibraries, kEvents * (kOriginalsPerEvent + kLinksPerEvent));
    std::printf("  anchor: analysis + link resolution, 3 at once  %9.1f ms\n", a);
    std::printf("  page 1: add folder, pipeline and drain         %9.1f ms  ratio %.2f\n", median(page),
                median(page) / a);
    std::printf("  main thread: largest gap of a 10 ms timer      %9.1f ms (worst round %.1f)\n", median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("  writes in the busiest round: tracker %d, metadata cache %d\n", trackerWrites, metadataWrites);
    std::fflush(stdout);
    // The stores' writes end before the application object and the global
    // pool their encoders use go.
    CrossAnalysisService::shared().waitForWrites();
    FileDuplicationTracker::shared().waitForPendingWrites();
    // The snapshot stores' writes too, before the scratch folder goes.
    Page3SnapshotStorageManager::shared().flushNow();
    Page3SnapshotStorageManager::shared().waitForFileWork();
    AutoRelinkSnapshotStorageManager::shared().flushNow();
    AutoRelinkSnapshotStorageManager::shared().waitForFileWork();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
