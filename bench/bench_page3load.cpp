// Page 3 showing a stored library of 100,000 media files (videos, audio and
// images with numbered names in 200 events, half of them links to four
// drives).
//
// Side by side in one run, alternating rounds, medians:
//   first paint    the page's own measure (the display snapshot published
//                  until the main queue runs its next block), with the lists
//                  from the stored snapshot and from preprocessing, and the
//                  whole selection (click to lists applied) for each;
//   preprocess     the preprocessing of the record, which runs off the main
//                  thread;
//   snapshot read  the snapshot file read into records against simdjson's
//                  DOM parse of the same file (its bytes alone, no records);
//   filter         a media kind filter over the 100,000 rows on the main
//                  thread, grouped by volume and by volume and event,
//                  against a bare copy of the files of that kind;
//   memory         the resident size with ten such snapshots cached.
// Everything lives in a temporary folder removed at exit.

#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "core/VolumeEventService.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "pages/management/Page3ViewModel.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/LibraryEventBus.h"
#include "storage/P2RestartProfiler.h"
#include "usage/FileDuplicationTracker.h"
#include "storage/Page3SnapshotStorageManager.h"

#include "BenchProcess.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"

#include <simdjson.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace rc;

namespace {

constexpr int kFiles = 100000;
constexpr int kEvents = 200;
constexpr int kRounds = 7;

QList<FCPMediaFile> makeFiles(const QString &library, bool links, int variant)
{
    QList<FCPMediaFile> files;
    files.reserve(kFiles / 2);
    for (int i = 0; i < kFiles / 2; ++i) {
        const int event = i % kEvents;
        const int n = links ? i * 2 + 1 : i * 2;
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        const MediaKind kind = n % 7 == 0 ? MediaKind::image : n % 3 == 0 ? MediaKind::audio : MediaKind::video;
        const char *extension = kind == MediaKind::image ? "jpg" : kind == MediaKind::audio ? "wav" : "mov";
        file.name = QStringLiteral("Clip %1 take %2 v%3.%4").arg(n % 9973).arg(n).arg(variant).arg(QLatin1String(extension));
        file.url = QStringLiteral("%1/Day %2.fcpevent/Original Media/%3").arg(library).arg(event).arg(file.name);
        file.mediaType = kind;
        file.sizeBytes = 1000 + n;
        file.size = QStringLiteral("%1 KB").arg(1 + n / 1000);
        if (links) {
            file.isSymlink = true;
            file.symlinkTarget = QStringLiteral("/Volumes/Media %1/Shoot %2/%3").arg(n % 4).arg(event).arg(file.name);
        }
        files.append(file);
    }
    return files;
}

StoredLibraryData makeRecord(const QString &library, int variant)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QFileInfo(library).completeBaseName();
    record.info.url = library;
    for (int e = 0; e < kEvents; ++e) {
        FCPEvent event;
        event.id = QUuid::createUuid();
        event.name = QStringLiteral("Day %1").arg(e);
        event.url = QStringLiteral("%1/Day %2.fcpevent").arg(library).arg(e);
        record.info.events.append(event);
    }
    record.libraryModificationDate = QDateTime::currentDateTimeUtc();
    record.storedAt = record.libraryModificationDate;
    record.originalFiles = makeFiles(library, false, variant);
    record.symbolicLinkFiles = makeFiles(library, true, variant);
    return record;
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

// Runs the event loop until `done` holds (or 60 s pass).
template<typename Done>
bool spinUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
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

    Clock &clock = Clock::system();
    P2RestartProfiler profiler(clock);
    FCPLibraryStorageManager store(clock, profiler);
    FolderAnalysisStorageManager folderAnalyses(clock, profiler);
    AnalysisTaskManager tasks(clock);
    GlobalFileMetadataCache metadata(clock);
    QCoro::waitFor(store.loadAsync());
    LibraryEventBus bus;
    UserDefaults settings(scratch.path() + "/prefs.json");
    AppPreferences preferences(settings);
    Page3SnapshotStorageManager snapshots(clock);
    AutoRelinkSnapshotStorageManager relinkSnapshots(clock);
    SymlinkSizeLoader sizeLoader(clock, tasks, metadata);
    FirstPaintGate gate(clock);
    CrossAnalysisService crossAnalysis(clock, store, folderAnalyses);
    FileDuplicationTracker duplicates(clock);
    Page3ViewModel model(Page3ViewModel::Services{clock, bus, preferences, store, snapshots, relinkSnapshots,
                                                  sizeLoader, VolumeEventService::shared(), gate, crossAnalysis,
                                                  duplicates});

    const QString library = QStringLiteral("/Volumes/Media 0/Projects/Feature.fcpbundle");
    const StoredLibraryData record = makeRecord(library, 0);
    store.saveLibraryData(library, record);
    const QString elsewhere = QStringLiteral("/Volumes/Media 0/Projects/None.fcpbundle");

    bool applied = false;
    QObject::connect(&model.loadPipeline(), &Page3LoadPipeline::loadApplied, &model, [&](const QString &path) {
        if (path == library)
            applied = true;
    });
    // One selection of the library; its first paint and the whole selection.
    const auto showLibrary = [&](double &firstPaintMs, double &selectionMs) {
        model.loadPipeline().setSelectedLibraryURL(elsewhere);
        spinUntil([&] { return !model.library().isLoading(); });
        applied = false;
        QElapsedTimer timer;
        timer.start();
        model.loadPipeline().setSelectedLibraryURL(library);
        spinUntil([&] { return applied; });
        selectionMs = double(timer.nsecsElapsed()) / 1e6;
        spinUntil([&] { return model.loadPipeline().lastFirstPaintMs().has_value(); });
        firstPaintMs = double(*model.loadPipeline().lastFirstPaintMs());
    };

    std::vector<double> paintSnapshot, paintPreprocess, selectSnapshot, selectPreprocess, preprocess, read,
        simdRead, filter, filterBoth, filterAnchor;
    double fileMB = 0;
    const QString unknown = localized(QStringLiteral("unknown_event"));
    for (int round = 0; round < kRounds; ++round) {
        double paint = 0, select = 0;
        snapshots.removeSnapshot(library);
        showLibrary(paint, select);
        paintPreprocess.push_back(paint);
        selectPreprocess.push_back(select);
        showLibrary(paint, select); // from the snapshot cached by the first
        paintSnapshot.push_back(paint);
        selectSnapshot.push_back(select);

        QElapsedTimer timer;
        timer.start();
        QFuture<Page3PreprocessSnapshot> preprocessing = QtConcurrent::run([&] {
            return makePage3PreprocessSnapshot(*record.originalFiles, *record.symbolicLinkFiles, record.info.events,
                                               record.info.name, unknown);
        });
        preprocessing.waitForFinished();
        preprocess.push_back(double(timer.nsecsElapsed()) / 1e6);

        snapshots.flushNow();
        snapshots.waitForFileWork();
        const QString file = Page3SnapshotStorageManager::filePath(library);
        fileMB = double(QFileInfo(file).size()) / 1e6;
        {
            Page3SnapshotStorageManager fresh(clock);
            timer.restart();
            const std::optional<Page3PreprocessSnapshot> loaded = QCoro::waitFor(fresh.loadSnapshot(library));
            read.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!loaded || loaded->flatFiles.size() != kFiles)
                std::fprintf(stderr, "the snapshot file did not read back\n");
        }
        {
            timer.restart();
            simdjson::dom::parser parser;
            simdjson::dom::element document;
            if (parser.load(file.toStdString()).get(document))
                std::fprintf(stderr, "simdjson could not parse the file\n");
            simdRead.push_back(double(timer.nsecsElapsed()) / 1e6);
        }

        // By volume (the default), then by volume and event.
        for (bool byEvent : {false, true}) {
            model.displayList().setShowEventGrouping(byEvent);
            const Page3MediaTypeFilter kinds[] = {Page3MediaTypeFilter::video, Page3MediaTypeFilter::all};
            for (Page3MediaTypeFilter kind : kinds) {
                timer.restart();
                model.displayList().setMediaTypeFilter(kind);
                (byEvent ? filterBoth : filter).push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.restart();
                QList<FCPMediaFile> kept;
                for (const FCPMediaFile &f : model.library().flatFiles())
                    if (kind == Page3MediaTypeFilter::all || f.mediaType == MediaKind::video)
                        kept.append(f);
                filterAnchor.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        model.displayList().setShowEventGrouping(false);
    }

    std::printf("load average %.2f, %d files, %d rounds (medians, ms)\n", loadAverage(), kFiles, kRounds);
    std::printf("first paint from snapshot       %8.1f   (selection to lists %8.1f)\n", median(paintSnapshot),
                median(selectSnapshot));
    std::printf("first paint from preprocessing  %8.1f   (selection to lists %8.1f)\n", median(paintPreprocess),
                median(selectPreprocess));
    std::printf("preprocessing off the main thread %6.1f\n", median(preprocess));
    std::printf("snapshot file %.1f MB read      %8.1f = %.0f MB/s; simdjson DOM %.1f = %.0f MB/s; ratio %.2f\n",
                fileMB, median(read), fileMB / (median(read) / 1000), median(simdRead),
                fileMB / (median(simdRead) / 1000), median(read) / median(simdRead));
    std::printf("kind filter over the rows       %8.1f   (max %.1f) by volume, %.1f (max %.1f) by volume and event; "
                "bare copy %.1f; ratio %.2f\n",
                median(filter), *std::max_element(filter.begin(), filter.end()), median(filterBoth),
                *std::max_element(filterBoth.begin(), filterBoth.end()), median(filterAnchor),
                median(filter) / median(filterAnchor));

    // Ten such snapshots in the store's cache, each of its own files.
    model.loadPipeline().setSelectedLibraryURL(std::nullopt);
    spinUntil([&] { return !model.library().isLoading(); });
    snapshots.clearAll();
    snapshots.waitForFileWork();
    malloc_trim(0);
    bench::resetPeakMemory();
    const qint64 before = bench::statusKb("VmRSS");
    for (int k = 0; k < 10; ++k) {
        const QString path = QStringLiteral("/Volumes/Media 0/Projects/Cached %1.fcpbundle").arg(k);
        const StoredLibraryData other = makeRecord(path, k + 1);
        snapshots.saveSnapshot(path, makePage3PreprocessSnapshot(*other.originalFiles, *other.symbolicLinkFiles,
                                                                 other.info.events, other.info.name, unknown));
    }
    // The waiting saves hold every snapshot too: written and let go first,
    // so what stays is what the cache holds.
    snapshots.flushNow();
    snapshots.waitForFileWork();
    malloc_trim(0);
    const qint64 after = bench::statusKb("VmRSS");
    int cached = 0;
    for (int k = 0; k < 10; ++k)
        cached += snapshots.isCached(QStringLiteral("/Volumes/Media 0/Projects/Cached %1.fcpbundle").arg(k));
    std::printf("ten snapshots cached: %d held, resident +%.0f MB (peak %.0f MB), counted cost %lld of %lld\n",
                cached, double(after - before) / 1024, double(bench::statusKb("VmHWM")) / 1024,
                qlonglong(snapshots.cachedCost()), qlonglong(Page3SnapshotStorageManager::kCacheBytes));
    snapshots.clearAll();
    return 0;
}
