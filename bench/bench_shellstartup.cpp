// Cold start of the application, with a storage folder a busy editor has:
// 20 registered media folders holding 100,000 cached files in all (each 10
// days x 10 cards x 50 clips) and 50 stored libraries. The parent writes the
// storage folder once, with the stores' own writers; the folders' bookmarks
// are the registry's own, of folders that exist, so that they restore online.
//
// Each round starts three new processes (offscreen), in turn: the anchor, a
// bare Qt window that ends at its first paint, a program of its own that
// links Qt's widgets and nothing else (the cost of starting any Qt program
// here); the application over an empty storage folder; the application over
// a fresh copy of the full one (a run may write to what it restored). Of each start of the application three times are
// taken from its timing lines, counted from the start of the process: the
// first paint of the main window (before any stored folder is read), the end
// of the restore, and the moment the pages take over from the start-up
// screen with what was restored; and its peak memory then. The figures are
// medians over the rounds, and ratios to the anchor's first paint. Then the
// first frame as a whole process (BM_FirstFrameProcess, below).

#include "BenchProcess.h"

#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/FolderBookmark.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include <unistd.h>

using namespace rc;

namespace {

constexpr int kFolders = 20;
constexpr int kDays = 10;
constexpr int kCards = 10;
constexpr int kClipsPerCard = 50;
constexpr int kLibraries = 50;

QString g_root;

MediaFile clip(const QString &parent, const QString &root, int n)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.name = QStringLiteral("C%1.mov").arg(n, 4, 10, QLatin1Char('0'));
    file.url = parent + u'/' + file.name;
    file.relativePath = file.url.mid(root.size() + 1);
    file.sizeBytes = 104857600 + n;
    file.size = QStringLiteral("100 MB");
    file.creationDate = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
    file.modificationDate = file.creationDate;
    return file;
}

MediaFolder scannedFolder(int index)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    folder.resolvedURL = g_root + QStringLiteral("/media/Shoot %1").arg(index);
    folder.lastKnownPath = folder.resolvedURL;
    folder.loadState = FolderLoadState::complete;
    folder.isScanComplete = true;
    const QString root = *folder.resolvedURL;
    for (int d = 0; d < kDays; ++d) {
        MediaSubfolder day;
        day.id = QUuid::createUuid();
        day.name = QStringLiteral("Day %1").arg(d);
        day.url = root + u'/' + day.name;
        for (int c = 0; c < kCards; ++c) {
            MediaSubfolder card;
            card.id = QUuid::createUuid();
            card.name = QStringLiteral("Card %1").arg(c);
            card.url = day.url + u'/' + card.name;
            for (int n = 0; n < kClipsPerCard; ++n)
                card.files.append(clip(card.url, root, n));
            day.subfolders.append(card);
        }
        folder.subfolders.append(day);
    }
    folder.recalculateCachedCounts();
    folder.scannedFileCount = folder.cachedTotalFileCount;
    folder.estimatedFileCount = folder.cachedTotalFileCount;
    return folder;
}

StoredLibraryData library(int index)
{
    const QDateTime stamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature %1").arg(index);
    record.info.url = g_root + QStringLiteral("/projects/Feature %1.fcpbundle").arg(index);
    record.info.modificationDate = stamp;
    record.libraryModificationDate = stamp;
    record.storedAt = stamp;
    QList<FCPMediaFile> originals;
    for (int i = 0; i < 200; ++i) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("A%1.mov").arg(i);
        file.url = record.info.url + QStringLiteral("/Day 1/Original Media/") + file.name;
        file.sizeBytes = 1000000 + i;
        file.size = "1 MB";
        originals.append(file);
    }
    record.originalFiles = originals;
    return record;
}

// The files a previous run left: the folder list, checkpoints, subfolder
// caches, the structures and the library store.
bool writeStoredState()
{
    P2RestartProfiler profiler(Clock::system());
    FolderAnalysisStorageManager folderAnalyses(Clock::system(), profiler);
    FileAnalysisStorageManager fileAnalyses(Clock::system());
    MediaFolderStructureStorageManager structures;
    GlobalFileMetadataCache metadataCache(Clock::system());
    MediaFolderEventBus bus;
    CrossStoreDirtyQueue dirtyQueue;
    AnalysisTaskManager tasks(Clock::system());
    MediaFoldersManager registry(MediaFoldersManager::Services{Clock::system(), folderAnalyses, fileAnalyses,
                                                                structures, metadataCache, profiler, bus, dirtyQueue,
                                                                tasks});
    QList<MediaFolder> folders;
    for (int f = 0; f < kFolders; ++f) {
        MediaFolder folder = scannedFolder(f);
        QDir().mkpath(*folder.resolvedURL);
        // What the registry reads at start-up; without it every folder
        // restores offline and the start measures an offline restore.
        const auto bookmark = makeFolderBookmark(*folder.resolvedURL);
        if (!bookmark) {
            std::fprintf(stderr, "no bookmark for %s\n", qPrintable(*folder.resolvedURL));
            return false;
        }
        folder.bookmarkData = *bookmark;
        folder.isAccessible = true;
        folder.isOffline = false;
        folders.append(folder);
    }
    registry.setFolders(folders);
    for (const MediaFolder &folder : std::as_const(folders)) {
        registry.updateSubfolderCacheInMemory(folder.id);
        structures.save(folder.id, makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc()));
    }
    registry.flushAtTermination();
    registry.waitForPendingWrites();
    structures.waitForPendingWrites();

    FCPLibraryStorageManager::Records records;
    for (int i = 0; i < kLibraries; ++i) {
        const StoredLibraryData record = library(i);
        records.insert(record.info.url, record);
    }
    FCPLibraryStorageManager writer(Clock::system(), profiler);
    return ensureStorageDirectory().has_value() && writer.writeToDisk(records);
}

// Waits until the child printed `marker`; false when it ended first or 30 s
// passed. What the child printed is in `output`.
bool waitForLine(QProcess &child, QByteArray &output, const QByteArray &marker)
{
    QElapsedTimer limit;
    limit.start();
    while (!output.contains(marker)) {
        if (limit.elapsed() > 30000)
            return false;
        if (child.state() != QProcess::Running) {
            output += child.readAllStandardOutput();
            return output.contains(marker);
        }
        child.waitForReadyRead(2);
        output += child.readAllStandardOutput();
    }
    return true;
}

QProcessEnvironment childEnvironment(const QString &home, const QString &tmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

// A start's times from the start of the process, in ms (-1: not seen), and
// its peak memory when the last of them came.
struct Start {
    QList<double> atMs;
    qint64 peakKb = -1;
};

const QByteArray kPeakMarker = QByteArrayLiteral("첫 화면 최대 메모리: ");
const QByteArray kFirstPaint = QByteArrayLiteral("⏱️ [Startup] 첫 화면 그리기: ");
const QByteArray kRestoreEnd = QByteArrayLiteral("🔄 [Restore] 전체 완료");
const QByteArray kPagesReady = QByteArrayLiteral("⏱️ [Startup] 페이지 준비: ");

// Starts `program` over the storage of `home` and notes when each marker
// line comes; ends the child once all came (or after 30 s).
Start startOnce(const QString &program, const QStringList &arguments, const QString &home, int round,
                const QList<QByteArray> &markers)
{
    const QString tmp = home + QStringLiteral("/tmp%1").arg(round);
    QDir().mkpath(tmp);
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home, tmp));
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    Start start;
    start.atMs = QList<double>(markers.size(), -1);
    if (child.waitForStarted()) {
        // Each marker when it comes, in whatever order: the restore may end
        // before or after the pages take over.
        while (start.atMs.contains(-1) && timer.elapsed() < 30000) {
            child.waitForReadyRead(2);
            output += child.readAllStandardOutput();
            for (qsizetype i = 0; i < markers.size(); ++i)
                if (start.atMs[i] < 0 && output.contains(markers[i]))
                    start.atMs[i] = double(timer.nsecsElapsed()) / 1e6;
            if (child.state() != QProcess::Running)
                break;
        }
        // The anchor reports its own peak as it ends; the application is
        // read from outside while it runs.
        if (const qsizetype at = output.indexOf(kPeakMarker); at >= 0)
            start.peakKb = output.mid(at + kPeakMarker.size()).split(' ').value(0).toLongLong();
        else if (child.state() == QProcess::Running)
            start.peakKb = bench::statusKb("VmHWM", child.processId());
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    QDir(tmp).removeRecursively();
    return start;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString g_emptyHome;
// The program started as the application: this build's, or another given
// with --application (an earlier build, to compare).
QString g_application = QStringLiteral(RC_APPLICATION_PATH);

// A fresh copy of the full storage for one start: whatever a start writes
// (a rescan of the restored folders, the stores' saves) stays out of the next.
QString copyOfFullStorage(int round)
{
    const QString home = g_root + QStringLiteral("/round%1").arg(round);
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), g_root + QStringLiteral("/data"), home});
    return home;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

void BM_ColdStart(benchmark::State &state)
{
    constexpr int kRounds = 11;
    const QString bareWindow = QStringLiteral(RC_BARE_WINDOW_PATH);
    const QString app = g_application;
    const QList<QByteArray> timeline{kFirstPaint, kRestoreEnd, kPagesReady};
    QList<double> anchorMs, anchorPeak;
    std::array<QList<double>, 3> emptyMs, fullMs;
    QList<double> emptyPeak, fullPeak;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const Start anchor = startOnce(bareWindow, {}, g_emptyHome, round, {kPeakMarker});
            const QString emptyHome = g_emptyHome + QStringLiteral("/round%1").arg(round);
            const Start empty = startOnce(app, {}, emptyHome, round, timeline);
            QDir(emptyHome).removeRecursively();
            const QString fullHome = copyOfFullStorage(round);
            const Start full = startOnce(app, {}, fullHome, round, timeline);
            QDir(fullHome).removeRecursively();
            if (anchor.atMs[0] < 0 || empty.atMs.contains(-1) || full.atMs.contains(-1)) {
                state.SkipWithError("a start did not reach its pages");
                return;
            }
            anchorMs.append(anchor.atMs[0]);
            anchorPeak.append(double(anchor.peakKb));
            for (int i = 0; i < 3; ++i) {
                emptyMs[i].append(empty.atMs[i]);
                fullMs[i].append(full.atMs[i]);
            }
            emptyPeak.append(double(empty.peakKb));
            fullPeak.append(double(full.peakKb));
        }
    }
    const double anchor = median(anchorMs);
    const char *names[3] = {"first_paint", "restore_end", "pages_ready"};
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string("full_") + names[i] + "_ms"] = median(fullMs[i]);
        state.counters[std::string("empty_") + names[i] + "_ms"] = median(emptyMs[i]);
        state.counters[std::string("full_") + names[i] + "_over_anchor"] = median(fullMs[i]) / anchor;
        state.counters[std::string("empty_") + names[i] + "_over_anchor"] = median(emptyMs[i]) / anchor;
    }
    state.counters["anchor_first_paint_ms"] = anchor;
    state.counters["rounds"] = kRounds;
    state.counters["full_peak_MB"] = median(fullPeak) / 1e3;
    state.counters["empty_peak_MB"] = median(emptyPeak) / 1e3;
    state.counters["anchor_peak_MB"] = median(anchorPeak) / 1e3;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAverage();
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first frame as a whole process, as a start that ends at its first
// frame meets it: the bare window (which ends at its first paint) against
// the application over the empty and over a fresh copy of the full storage,
// started with REELCASK_EXIT_AFTER_FIRST_PAINT, so that each ends right
// after its first frame. Each process is timed from its spawn to its end,
// with the CPU time of all its threads; the three go first in turn.
// Target: the application within 1.3 times the bare window, wall and CPU.
void BM_FirstFrameProcess(benchmark::State &state)
{
    constexpr int kRounds = 21;
    const QString bareWindow = QStringLiteral(RC_BARE_WINDOW_PATH);
    QList<double> bareWall, bareCpu, emptyWall, emptyCpu, fullWall, fullCpu;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const QString emptyHome = g_emptyHome + QStringLiteral("/frame%1").arg(round);
            const QString fullHome = copyOfFullStorage(round);
            QDir().mkpath(emptyHome);
            const auto environment = [](const QString &home) {
                const QString tmp = home + QStringLiteral("/tmp");
                QDir().mkpath(tmp);
                QProcessEnvironment env = childEnvironment(home, tmp);
                env.insert(QStringLiteral("REELCASK_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
                // RC_BENCH_QPA=xcb (with a DISPLAY, an X server of one's
                // own) measures a real window instead.
                if (qEnvironmentVariableIsSet("RC_BENCH_QPA"))
                    env.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("RC_BENCH_QPA"));
                return env;
            };
            for (int k = 0; k < 3; ++k) {
                bench::TimedProcess run;
                switch ((round + k) % 3) {
                case 0:
                    run = bench::runTimedProcess(bareWindow, {}, environment(emptyHome));
                    bareWall.append(run.wallMs);
                    bareCpu.append(run.cpuMs);
                    break;
                case 1:
                    run = bench::runTimedProcess(g_application, {}, environment(emptyHome));
                    emptyWall.append(run.wallMs);
                    emptyCpu.append(run.cpuMs);
                    break;
                case 2:
                    run = bench::runTimedProcess(g_application, {}, environment(fullHome));
                    fullWall.append(run.wallMs);
                    fullCpu.append(run.cpuMs);
                    break;
                }
                if (run.exitCode != 0) {
                    state.SkipWithError("a start did not end at its first frame");
                    return;
                }
            }
            QDir(emptyHome).removeRecursively();
            QDir(fullHome).removeRecursively();
        }
    }
    const auto rows = [](const char *what, const QList<double> &values) {
        std::printf("  rows %-12s", what);
        for (const double value : values)
            std::printf(" %.1f", value);
        std::printf("\n");
    };
    std::printf("first frame as a whole process (%s), %d alternating rounds (load %.2f before, %.2f after):\n",
                qEnvironmentVariableIsSet("RC_BENCH_QPA") ? qPrintable(qEnvironmentVariable("RC_BENCH_QPA"))
                                                          : "offscreen",
                kRounds, loadBefore, loadAverage());
    rows("bare wall", bareWall);
    rows("empty wall", emptyWall);
    rows("full wall", fullWall);
    rows("bare cpu", bareCpu);
    rows("empty cpu", emptyCpu);
    rows("full cpu", fullCpu);
    std::printf("  medians: bare %.1f ms (CPU %.1f ms); empty storage %.1f ms = %.2fx (CPU %.1f ms = %.2fx); full "
                "storage %.1f ms = %.2fx (CPU %.1f ms = %.2fx); target <= 1.3x\n",
                median(bareWall), median(bareCpu), median(emptyWall), median(emptyWall) / median(bareWall),
                median(emptyCpu), median(emptyCpu) / median(bareCpu), median(fullWall),
                median(fullWall) / median(bareWall), median(fullCpu), median(fullCpu) / median(bareCpu));
    state.counters["bare_wall_ms"] = median(bareWall);
    state.counters["empty_wall_over_bare"] = median(emptyWall) / median(bareWall);
    state.counters["full_wall_over_bare"] = median(fullWall) / median(bareWall);
    state.counters["empty_cpu_over_bare"] = median(emptyCpu) / median(bareCpu);
    state.counters["full_cpu_over_bare"] = median(fullCpu) / median(bareCpu);
}
BENCHMARK(BM_FirstFrameProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

// One start over the full storage: the restore must find the stored
// folders, online, by their bookmarks; otherwise the figures above measure an
// empty or an offline restore.
bool theRestoreFindsTheStoredFoldersOnline()
{
    const QString home = copyOfFullStorage(999);
    const QString tmp = home + QStringLiteral("/tmp-check");
    QDir().mkpath(tmp);
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home, tmp));
    QByteArray output;
    child.start(g_application, {});
    const bool ready = child.waitForStarted() && waitForLine(child, output, kPagesReady);
    child.kill();
    child.waitForFinished(10000);
    output += child.readAllStandardOutput();
    QDir(home).removeRecursively();
    const QByteArray expected = QStringLiteral("[Restore] 시작: %1개 폴더").arg(kFolders).toUtf8();
    if (!ready || !output.contains(expected)) {
        std::fprintf(stderr, "the restore did not find the %d stored folders\n", kFolders);
        return false;
    }
    if (output.contains("Bookmark 복원 실패") || output.contains("bookmark restore failed")) {
        std::fprintf(stderr, "a stored folder's bookmark did not restore:\n%s\n", output.constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --write-storage <folder>: only writes the storage folder under
    // <folder>/data, for starting the application by hand over it.
    if (argc > 2 && qstrcmp(argv[1], "--write-storage") == 0) {
        g_root = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
        qputenv("XDG_DATA_HOME", (g_root + QStringLiteral("/data")).toUtf8());
        return writeStoredState() ? 0 : 1;
    }
    // --application <program>: starts that program as the application (the
    // benchmark's own arguments follow).
    if (argc > 2 && qstrcmp(argv[1], "--application") == 0) {
        g_application = QString::fromLocal8Bit(argv[2]);
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    QTemporaryDir dir;
    QTemporaryDir emptyDir;
    g_root = dir.path();
    g_emptyHome = emptyDir.path();
    qputenv("XDG_DATA_HOME", (g_root + QStringLiteral("/data")).toUtf8());
    if (!writeStoredState() || !theRestoreFindsTheStoredFoldersOnline())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
