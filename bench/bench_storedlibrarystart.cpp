// A library of 100,000 files at start-up: how long until the pages can show
// its stored data, against the start of the same installation without it.
//
// The installation ("store"): one library of 100,000 files (half of them
// links) in a monitored folder, its saved reverse index and its cross index
// (cross.sqlite), 20 registered media folders of 5,000 clips with their
// structures and the metadata cache at its memory limit. The anchor
// ("empty"): the same without the library. Both are made the way a user's
// are: the stores' writers write the files, then a first start (a child,
// --first-start) runs the real restore and waits until the idle worker has
// mirrored everything into cross.sqlite. Then the library changes as a
// re-analysis in that session would change it (one file's size), and its
// record and saved index are written again: the database still mirrors the
// library as it was, which is what every start after a session that changed
// a library finds.
//
// Rounds alternate store and anchor, each a fresh process (--measure) over a
// fresh copy of its storage (a start rewrites cross.sqlite). The child runs
// the real restore (StartupBootstrapManager, the process's services) and
// stays until cross.sqlite mirrors the stores again. It reports when the
// main UI was released (partiallyReady) and ready (the pages take over from
// the start-up screen), when the cross index was in step, the longest the
// main thread did not answer a 5 ms timer before ready and from ready until
// in step (the pages cannot paint meanwhile), and its resident memory at
// ready, in step and at its peak.
//
// Then the application itself, offscreen, over fresh copies, alternating:
// the moment its pages take over (its own timing line) and its peak memory.
// STORED_START_ROOT names a folder to prepare in and keep (for a profiler:
// run the child with the environment of the round folders below it).

#include "BenchFigures.h"
#include "BenchProcess.h"
#include "StartWait.h"
#include "StartupStorageFixture.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/CrossStoreIdleWorker.h"
#include "monitored/MonitoredFoldersManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace rc;
using namespace rc::bench;

namespace {

constexpr int kLibraryFiles = 100000;
constexpr int kRounds = 5;

QString volumesFolder()
{
    return qEnvironmentVariable("REELCASK_VOLUMES_DIR");
}

QString bundlePath()
{
    return volumesFolder() + QStringLiteral("/Media 0/Projects/Feature 0.fcpbundle");
}

// The longest gap between the ticks of a 5 ms timer on the main thread.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start(5);
    }
    // The longest gap so far, and a new measure from now.
    double takeLongestMs()
    {
        tick();
        return std::exchange(m_longestMs, 0.0);
    }

private:
    void tick()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        m_longestMs = std::max(m_longestMs, now - m_lastMs);
        m_lastMs = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastMs = 0;
    double m_longestMs = 0;
};

// One start: the restore, then until the cross index mirrors the stores.
// With `report` false it only waits (the first start that fills the index).
int runStart(bool report)
{
    StartupBootstrapManager &manager = StartupBootstrapManager::shared();
    QElapsedTimer timer;
    StallProbe stalls;
    double partialMs = -1, readyMs = -1, inStepMs = -1, stallBeforeReady = 0, stallAfterReady = 0;
    qint64 readyKb = 0;
    double readyCpu = 0;
    int code = 0;
    const auto now = [&timer] { return double(timer.nsecsElapsed()) / 1e6; };
    QObject::connect(&manager, &StartupBootstrapManager::phaseChanged, &manager, [&] {
        if (manager.phase() == StartupBootstrapPhase::partiallyReady)
            partialMs = now();
        if (manager.phase() == StartupBootstrapPhase::ready || manager.phase() == StartupBootstrapPhase::failed) {
            readyMs = now();
            readyKb = statusKb("VmRSS");
            const CpuUse cpu = cpuUse();
            readyCpu = cpu.userSeconds + cpu.systemSeconds;
            stallBeforeReady = stalls.takeLongestMs();
            code = manager.phase() == StartupBootstrapPhase::ready ? 0 : 2;
            if (code != 0) {
                std::fprintf(stderr, "the start failed\n");
                QCoreApplication::exit(code);
            }
        }
    });
    QTimer poll;
    StartVerdict verdict = StartVerdict::waiting;
    QObject::connect(&poll, &QTimer::timeout, &manager, [&] {
        const CrossAnalysisStore &store = CrossAnalysisStore::shared();
        const QStringList failed = store.failedQueuedSyncs();
        verdict = judgeStart(StartLimits{}, now(), readyMs, CrossStoreIdleWorker::shared().isRunning(),
                             store.awaitsQueuedSyncs(), failed);
        if (verdict == StartVerdict::waiting)
            return;
        if (verdict == StartVerdict::inStep)
            inStepMs = now();
        else
            std::fprintf(stderr, "%s\n", qPrintable(startVerdictText(verdict, failed)));
        stallAfterReady = stalls.takeLongestMs();
        QCoreApplication::exit(code);
    });
    poll.start(10);
    timer.start();
    QTimer::singleShot(0, &manager, [&] { manager.startIfNeeded(); });
    code = QCoreApplication::exec();
    if (report) {
        for (const QString &line : manager.detailLines().filter(QStringLiteral("slow-step")))
            std::printf("STEP %s\n", qPrintable(line));
        // Fields: partial, ready, in step, stall before ready, stall after,
        // resident at ready, resident in step, peak (KiB), CPU seconds at
        // ready and in step.
        const CpuUse cpu = cpuUse();
        std::printf("RESULT %.1f %.1f %.1f %.1f %.1f %lld %lld %lld %.3f %.3f\n", partialMs, readyMs, inStepMs,
                    stallBeforeReady, stallAfterReady, qlonglong(readyKb), qlonglong(statusKb("VmRSS")),
                    qlonglong(statusKb("VmHWM")), readyCpu, cpu.userSeconds + cpu.systemSeconds);
        std::fflush(stdout);
    }
    if (verdict != StartVerdict::inStep && code == 0)
        code = startVerdictCode(verdict);
    std::_Exit(code); // the background work (structures, index file) is not waited for
}

// The library's monitored folder, registered as the user would.
QCoro::Task<> registerFolder(int *code)
{
    MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
    const QString projects = QFileInfo(bundlePath()).absolutePath();
    const auto added = co_await folders.addFolder(projects, true);
    if (added)
        folders.setLibraries(added->id, {bundlePath()});
    else
        *code = 1;
    folders.flushNow();
    folders.waitForWrites();
    QCoreApplication::exit(*code);
}

int registerMonitoredFolder()
{
    int code = 0;
    QTimer::singleShot(0, [&code] { registerFolder(&code); });
    QCoreApplication::exec();
    return code;
}

// One storage of its own, with the environment its children see.
struct Storage {
    QString root;
    bool withLibrary = false;
    QList<double> partial, ready, inStep, stallBefore, stallAfter, readyMiB, inStepMiB, peakMiB, readyCpu, inStepCpu;
    QList<double> appReady, appPeakMiB, appCpu;

    QProcessEnvironment environment(const QString &home) const
    {
        QProcessEnvironment environment = applicationEnvironment(home, root + QStringLiteral("/Volumes"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
        return environment;
    }

    QByteArray runChild(const QString &home, const QStringList &arguments, int *exitCode) const
    {
        QProcess child;
        child.setProcessEnvironment(environment(home));
        // A child that ends without its figures says why on its standard error.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        return child.readAllStandardOutput();
    }

    // A fresh copy of the storage for one start.
    QString freshCopy(int round, const char *kind) const
    {
        const QString home = root + QStringLiteral("/round-%1-%2").arg(QLatin1String(kind)).arg(round);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        for (const char *folder : {"data", "config"})
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root + u'/' + QLatin1String(folder), home});
        return home;
    }

    bool prepare()
    {
        QDir().mkpath(root + QStringLiteral("/Volumes"));
        int code = 0;
        runChild(root, {QStringLiteral("--write"), withLibrary ? QStringLiteral("1") : QStringLiteral("0")}, &code);
        if (code != 0)
            return false;
        if (withLibrary) {
            runChild(root, {QStringLiteral("--register")}, &code);
            if (code != 0)
                return false;
        }
        runChild(root, {QStringLiteral("--first-start")}, &code);
        if (code != 0)
            return false;
        if (withLibrary)
            runChild(root, {QStringLiteral("--change")}, &code);
        return code == 0;
    }

    bool measureOnce(int round)
    {
        const QString home = freshCopy(round, "child");
        int code = 0;
        const QByteArray output = runChild(home, {QStringLiteral("--measure")}, &code);
        QDir(home).removeRecursively();
        for (const QByteArray &line : output.split('\n')) {
            if (round == 0 && line.startsWith("STEP "))
                std::printf("%s: %s\n", withLibrary ? "store" : "empty", line.mid(5).constData());
            if (!line.startsWith("RESULT "))
                continue;
            const QList<QByteArray> f = line.split(' ');
            partial.append(f.value(1).toDouble());
            ready.append(f.value(2).toDouble());
            inStep.append(f.value(3).toDouble());
            stallBefore.append(f.value(4).toDouble());
            stallAfter.append(f.value(5).toDouble());
            readyMiB.append(f.value(6).toDouble() / 1024);
            inStepMiB.append(f.value(7).toDouble() / 1024);
            peakMiB.append(f.value(8).toDouble() / 1024);
            readyCpu.append(f.value(9).toDouble() * 1000);
            inStepCpu.append(f.value(10).toDouble() * 1000);
            return code == 0;
        }
        return false;
    }

    // The application itself: until its pages take over (its own figure,
    // counted from the start of its process), and its peak memory then.
    bool measureApplication(int round)
    {
        static const QByteArray kPagesReady = QByteArrayLiteral("⏱️ [Startup] 페이지 준비: ");
        const QString home = freshCopy(round, "app");
        QProcess child;
        child.setProcessEnvironment(environment(home));
        child.start(QStringLiteral(RC_APPLICATION_PATH), {});
        QByteArray output;
        QElapsedTimer limit;
        limit.start();
        qsizetype at = -1;
        qint64 peakKb = -1;
        double cpuSeconds = -1;
        while (child.waitForStarted() && limit.elapsed() < 120000) {
            child.waitForReadyRead(5);
            output += child.readAllStandardOutput();
            at = output.indexOf(kPagesReady);
            if (at >= 0 && output.indexOf("ms", at) > at) {
                peakKb = statusKb("VmHWM", child.processId());
                cpuSeconds = processCpuSeconds(child.processId());
                break;
            }
            if (child.state() != QProcess::Running)
                break;
        }
        child.kill();
        child.waitForFinished();
        QDir(home).removeRecursively();
        if (at < 0)
            return false;
        appReady.append(output.mid(at + kPagesReady.size()).split('m').value(0).toDouble());
        appPeakMiB.append(double(peakKb) / 1024);
        appCpu.append(cpuSeconds * 1000);
        return true;
    }
};

// The stored files; `withLibrary` adds the large library and its saved index.
int writeStorage(bool withLibrary)
{
    if (!ensureStorageDirectory())
        return 1;
    FCPLibraryStorageManager::Records records;
    if (withLibrary) {
        QDir().mkpath(bundlePath() + QStringLiteral("/Day 1/Original Media"));
        StoredLibraryData record = libraryRecord(0, bundlePath(), kLibraryFiles);
        // As analysed: the record is current for the bundle on disk.
        record.libraryModificationDate = QFileInfo(bundlePath()).lastModified().toUTC();
        records.insert(record.info.url, record);
    }
    if (!writeLibraries(records) || (withLibrary && !writeSavedIndex(records)))
        return 1;
    writeFoldersAndMetadata();
    return 0;
}

// What a session that re-analysed the library leaves: its record changed
// (one file's size), the saved index written for the new record, the cross
// index's rows and snapshot still those of the old one.
int changeLibrary()
{
    P2RestartProfiler profiler(Clock::system());
    FCPLibraryStorageManager libraries(Clock::system(), profiler);
    FCPLibraryStorageManager::Records records = QCoro::waitFor(libraries.loadAsync());
    auto found = records.find(bundlePath());
    if (found == records.end() || !found->originalFiles || found->originalFiles->isEmpty())
        return 1;
    FCPMediaFile &file = found->originalFiles->first();
    file = file.withUpdatedSize(file.sizeBytes + 1);
    return writeLibraries(records) && writeSavedIndex(records) ? 0 : 1;
}

void printFigures(const Storage &store, const Storage &empty)
{
    const auto pair = [](const char *what, const QList<double> &a, const QList<double> &b, const char *unit) {
        const double ma = median(a), mb = median(b);
        std::printf("  %-44s %9.1f %s   empty %9.1f %s   ratio %.2f\n", what, ma, unit, mb, unit,
                    mb != 0 ? ma / mb : 0.0);
    };
    std::printf("restore child, median of %d alternating rounds (load %s):\n", kRounds,
                qPrintable(loadAverage()));
    pair("partiallyReady", store.partial, empty.partial, "ms");
    pair("ready (the pages take over)", store.ready, empty.ready, "ms");
    pair("cross index in step", store.inStep, empty.inStep, "ms");
    pair("longest main-thread stall before ready", store.stallBefore, empty.stallBefore, "ms");
    pair("longest main-thread stall ready..in step", store.stallAfter, empty.stallAfter, "ms");
    pair("resident at ready", store.readyMiB, empty.readyMiB, "MiB");
    pair("resident in step", store.inStepMiB, empty.inStepMiB, "MiB");
    pair("peak resident", store.peakMiB, empty.peakMiB, "MiB");
    pair("CPU time at ready (all threads)", store.readyCpu, empty.readyCpu, "ms");
    pair("CPU time in step (all threads)", store.inStepCpu, empty.inStepCpu, "ms");
    std::printf("the application (offscreen), median of %d alternating rounds:\n", kRounds);
    pair("pages ready, from the process start", store.appReady, empty.appReady, "ms");
    pair("peak resident at pages ready", store.appPeakMiB, empty.appPeakMiB, "MiB");
    pair("CPU time at pages ready (all threads)", store.appCpu, empty.appCpu, "ms");
    const auto rows = [](const char *what, const QList<double> &values) {
        std::printf("  rows %-12s", what);
        for (const double value : values)
            std::printf(" %.0f", value);
        std::printf("\n");
    };
    rows("store ready", store.appReady);
    rows("empty ready", empty.appReady);
    rows("store cpu", store.appCpu);
    rows("empty cpu", empty.appCpu);
    std::printf("target: the pages show the stored library within 2000 ms of launch, with at most 1.3 times the CPU "
                "time of the start without it\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode.startsWith("--"))
        qputenv("QT_LOGGING_RULES", "*=false");
    if (mode == "--write")
        return writeStorage(argc > 2 && qstrcmp(argv[2], "1") == 0);
    if (mode == "--register")
        return registerMonitoredFolder();
    if (mode == "--first-start")
        return runStart(false);
    if (mode == "--change")
        return changeLibrary();
    if (mode == "--measure")
        return runStart(true);

    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("STORED_START_ROOT");
    const QString root = kept.isEmpty() ? temporary.path() : kept;
    Storage store{root + QStringLiteral("/store"), true};
    Storage empty{root + QStringLiteral("/empty"), false};
    if (!store.prepare() || !empty.prepare()) {
        std::printf("preparing the storages failed\n");
        return 1;
    }
    std::printf("load average at the start of the rounds: %s\n", qPrintable(loadAverage()));
    for (int round = 0; round < kRounds; ++round)
        if (!store.measureOnce(round) || !empty.measureOnce(round)) {
            std::printf("a start ended without its figures (its reason above)\n");
            return 1;
        }
    for (int round = 0; round < kRounds; ++round)
        if (!store.measureApplication(round) || !empty.measureApplication(round)) {
            std::printf("a start of the application did not reach its pages\n");
            return 1;
        }
    printFigures(store, empty);
    return 0;
}
