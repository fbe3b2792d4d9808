// The start-up restore at the size of a large installation: 50 libraries of
// 2,000 media files each (100,000 cached files, half of them links) and 20
// registered media folders of 5,000 clips each, with their structures, and a
// metadata cache at its memory limit. No stored reverse index: the run
// builds it, the slow case.
//
// The parent writes the stored files once into a temporary storage folder,
// then, per round, runs itself again with --measure (a fresh process, as at
// a real start: every store cold) and, alternating with it, the anchor:
// `cat` of the same stored files into /dev/null, the least any restore must
// do. The child reports the time from startIfNeeded to the main UI's release
// (partiallyReady: the window's first paint of real content) and to ready,
// and its resident memory once the start-up is over (ready, the folders
// settled, the structures restored).
//
// "memory" runs only the 50 libraries against the start without libraries,
// and that start against one without media folders too, each in a storage
// of its own, children alternating: the resident memory once the start-up
// is over and what one cached file adds to it, a library's and a media
// folder's; then the same three starts of the application itself, as a user
// meets it, its memory read once it has settled.
//
// Two other installations, chosen by the first argument:
//   large  one library of 100,000 files (half links) with its saved reverse
//          index, which the restore adopts instead of building one;
//   empty  no library at all (the folders and the metadata cache as above):
//          the anchor of the memory the cached files cost.
// STARTUP_BENCH_ROOT names a folder to prepare in and keep, so that one child
// can be run again under a profiler with the same environment (XDG_DATA_HOME,
// XDG_CONFIG_HOME and REELCASK_VOLUMES_DIR below it, then --measure).
//
// Then the start-up after a drive search, of the application itself: every
// found library its own monitored folder (a bundle on disk, its analysis
// stored), 200 of them against the anchor of 4, in alternating rounds, until
// the pages take over from the start-up screen.

#include "BenchFigures.h"
#include "BenchProcess.h"
#include "StartWait.h"
#include "StartupStorageFixture.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "crossindex/CrossStoreIdleWorker.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "monitored/MonitoredFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace rc;

namespace {

using namespace rc::bench;

constexpr int kLibraries = 50;
constexpr int kRounds = 5;
constexpr int kLargeLibraryFiles = 100000;
constexpr int kFoundLibraries = 200;
constexpr int kFoundAnchor = 4;
constexpr int kFilesPerFoundLibrary = 200;

enum class Scenario { manyLibraries, largeLibrary, noLibraries, bare };

int prepare(Scenario scenario)
{
    if (!ensureStorageDirectory())
        return 1;
    FCPLibraryStorageManager::Records records;
    if (scenario == Scenario::manyLibraries)
        for (int i = 0; i < kLibraries; ++i) {
            const StoredLibraryData record = libraryRecord(i);
            records.insert(record.info.url, record);
        }
    if (scenario == Scenario::largeLibrary) {
        const StoredLibraryData record = libraryRecord(0, {}, kLargeLibraryFiles);
        records.insert(record.info.url, record);
    }
    if (!writeLibraries(records))
        return 1;
    if (scenario == Scenario::largeLibrary && !writeSavedIndex(records))
        return 1;
    if (scenario != Scenario::bare)
        writeFolders();
    writeMetadata();
    return 0;
}

// A drive search's outcome: `count` libraries under the volumes folder, each
// registered as a monitored folder of its own with its list and its record.
QCoro::Task<> registerFound(int count, QString volumes, int *code)
{
    MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
    FCPLibraryStorageManager::Records records;
    for (int i = 0; i < count; ++i) {
        const QString bundle = volumes + QStringLiteral("/Drive/Projects/Show %1/Show %1.fcpbundle").arg(i);
        QDir().mkpath(bundle + QStringLiteral("/Day 1/Original Media"));
        const auto added = co_await folders.addFolder(bundle, true);
        if (!added) {
            *code = 1;
            break;
        }
        folders.setLibraries(added->id, {bundle});
        const StoredLibraryData record = libraryRecord(i, bundle, kFilesPerFoundLibrary);
        records.insert(record.info.url, record);
    }
    if (!writeLibraries(records))
        *code = 1;
    folders.flushNow();
    folders.waitForWrites();
    QCoreApplication::exit(*code);
}

int prepareFound(int count)
{
    if (!ensureStorageDirectory())
        return 1;
    int code = 0;
    QTimer::singleShot(0, [&] { registerFound(count, qEnvironmentVariable("REELCASK_VOLUMES_DIR"), &code); });
    QCoreApplication::exec();
    return code;
}

// Every monitored folder resolved, none listing its libraries, each listed.
bool foldersSettled()
{
    const MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
    for (const MonitoredFolder &folder : folders.folders())
        if (!folder.resolvedURL || folders.isScanningLibraries(folder.id)
            || !folders.folderLibraries().contains(folder.id))
            return false;
    return true;
}

// Whether the background restore of the folder structures has ended (the
// start-up's last part; the restore gives back what is free then).
bool structuresRestored()
{
    for (const ProfileEvent &event : P2RestartProfiler::shared().events())
        if (event.type == ProfileEvent::EventType::End && event.name == QStringLiteral("bootstrap.restoreFolderStructures"))
            return true;
    return false;
}

// The cross-library database mirrors the stores again (its idle worker has
// synced what the start queued).
bool crossIndexInStep()
{
    return CrossStoreIdleWorker::shared().isRunning() && !CrossAnalysisStore::shared().awaitsQueuedSyncs()
           && CrossStoreDirtyQueue::shared().isEmpty();
}

// The child: one cold start-up restore, its times on one line of stdout.
// Its memory is read once the start-up is over: the pages ready, the
// monitored folders settled, the structures restored and the cross-library
// database in step (its page cache, up to 64 MB, fills while it syncs), and
// a moment for the memory given back then.
int measure()
{
    StartupBootstrapManager &manager = StartupBootstrapManager::shared();
    MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
    QElapsedTimer timer;
    double partialMs = -1, readyMs = -1, settledMs = -1, overMs = -1;
    int code = 0;
    const auto now = [&timer] { return double(timer.nsecsElapsed()) / 1e6; };
    const auto finishWhenDone = [&] {
        // Every wait ends: no ready, a failed queued sync or an index never
        // in step ends the child with its reason.
        const CrossAnalysisStore &store = CrossAnalysisStore::shared();
        const QStringList failed = store.failedQueuedSyncs();
        const StartVerdict verdict =
            judgeStart(StartLimits{}, now(), readyMs, CrossStoreIdleWorker::shared().isRunning(),
                       store.awaitsQueuedSyncs() || !CrossStoreDirtyQueue::shared().isEmpty(), failed);
        if (verdict != StartVerdict::waiting && verdict != StartVerdict::inStep && overMs < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(startVerdictText(verdict, failed)));
            QCoreApplication::exit(startVerdictCode(verdict));
            return;
        }
        if (overMs < 0 && now() > StartLimits{}.inStepMs) {
            std::fprintf(stderr, "the start did not settle within its limit\n");
            QCoreApplication::exit(startVerdictCode(StartVerdict::notInStep));
            return;
        }
        if (readyMs < 0)
            return;
        if (settledMs < 0 && folders.didBootstrapLoad() && foldersSettled())
            settledMs = now();
        if (settledMs >= 0 && overMs < 0 && structuresRestored() && crossIndexInStep())
            overMs = now();
        if (overMs >= 0 && now() > overMs + 250)
            QCoreApplication::exit(code);
    };
    QObject::connect(&manager, &StartupBootstrapManager::phaseChanged, &manager, [&] {
        const double at = now();
        if (manager.phase() == StartupBootstrapPhase::partiallyReady)
            partialMs = at;
        if (manager.phase() == StartupBootstrapPhase::ready || manager.phase() == StartupBootstrapPhase::failed) {
            readyMs = at;
            code = manager.phase() == StartupBootstrapPhase::ready ? 0 : 2;
            finishWhenDone();
        }
    });
    // The refresh after the restore resolves the folders in the background;
    // a poll sees its end also when it changes nothing.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &manager, finishWhenDone);
    poll.start(5);
    timer.start();
    QTimer::singleShot(0, &manager, [&] { manager.startIfNeeded(); });
    code = QCoreApplication::exec();
    for (const QString &line : manager.detailLines().filter(QStringLiteral("slow-step")))
        std::printf("STEP %s\n", qPrintable(line));
    if (code != 0)
        std::_Exit(code); // no figures for a start that did not end as it should
    // Fields: partial, ready, media folders, resident KiB, settled, monitored folders.
    std::printf("RESULT %.1f %.1f %lld %lld %.1f %lld\n", partialMs, readyMs,
                qlonglong(MediaFoldersManager::shared().folders().size()), qlonglong(rc::bench::statusKb("VmRSS")),
                settledMs, qlonglong(folders.folders().size()));
    std::fflush(stdout);
    std::_Exit(code); // the background work (structures, index file) is not waited for
}

// One storage of its own per size, prepared by a child that sees only it;
// each start runs the application itself (offscreen) over a fresh copy of
// it (a start may write to what it restored) and reads the moment the pages
// take over from the start-up screen from the application's timing line.
struct FoundStorage {
    QTemporaryDir root;
    QList<double> ready;

    QProcessEnvironment environment(const QString &home) const
    {
        return applicationEnvironment(home, root.path() + QStringLiteral("/Volumes"));
    }

    bool prepare(int count)
    {
        QDir().mkpath(root.path() + QStringLiteral("/Volumes"));
        QProcess child;
        child.setProcessEnvironment(environment(root.path()));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare-found"), QString::number(count)});
        child.waitForFinished(-1);
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    // The application's own figure, from the start of its process; false
    // when the pages did not show within two minutes.
    bool measureOnce(int round)
    {
        static const QByteArray kPagesReady = QByteArrayLiteral("⏱️ [Startup] 페이지 준비: ");
        const QString home = root.path() + QStringLiteral("/round%1").arg(round);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root.path() + QStringLiteral("/data"), home});
        QProcess child;
        child.setProcessEnvironment(environment(home));
        child.start(QStringLiteral(RC_APPLICATION_PATH), {});
        QByteArray output;
        QElapsedTimer limit;
        limit.start();
        qsizetype at = -1;
        while (child.waitForStarted() && limit.elapsed() < 120000) {
            child.waitForReadyRead(5);
            output += child.readAllStandardOutput();
            at = output.indexOf(kPagesReady);
            if (at >= 0 && output.indexOf("ms", at) > at)
                break;
            if (child.state() != QProcess::Running)
                break;
        }
        child.kill();
        child.waitForFinished();
        QDir(home).removeRecursively();
        if (at < 0)
            return false;
        const QByteArray figure = output.mid(at + kPagesReady.size()).split('m').value(0);
        ready.append(figure.toDouble());
        return true;
    }
};

int measureFound(int rounds = kRounds)
{
    FoundStorage many, few;
    if (!many.prepare(kFoundLibraries) || !few.prepare(kFoundAnchor)) {
        std::printf("preparing the drive search's storage failed\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round)
        if (!many.measureOnce(round) || !few.measureOnce(round)) {
            std::printf("a start-up after the drive search did not reach its pages\n");
            return 1;
        }
    std::printf("after a drive search (each library its own monitored folder), median of %d rounds: pages ready "
                "with %d libraries %.1f ms, with %d libraries %.1f ms (load %s)\n",
                rounds, kFoundLibraries, median(many.ready), kFoundAnchor, median(few.ready),
                qPrintable(rc::bench::loadAverage()));
    std::printf("ratio %d/%d libraries: %.2f (target: pages ready < 2000 ms with %d)\n", kFoundLibraries,
                kFoundAnchor, median(many.ready) / median(few.ready), kFoundLibraries);
    return 0;
}

// The memory a cached file costs: the 50 libraries' start against the start
// without libraries (a library's file), and that one against the start
// without media folders either (a media folder's file), each in a storage
// of its own, children alternating.
struct MemoryStorage {
    QTemporaryDir root;
    QList<double> residentKb;
    QList<double> appResidentKb;
    QList<double> appSettledSeconds;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), root.path() + QStringLiteral("/Volumes"));
        return environment;
    }
    QByteArray run(const QStringList &arguments) const
    {
        QProcess child;
        child.setProcessEnvironment(environment());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        return child.readAllStandardOutput();
    }
    bool measureOnce()
    {
        // The index is built at every start: a saved one would be loaded.
        QDir storage(root.path() + QStringLiteral("/data"));
        for (const QString &folder : storage.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QFile::remove(storage.filePath(folder + QStringLiteral("/cross_analysis_index.json")));
        for (const QByteArray &line : run({QStringLiteral("--measure")}).split('\n'))
            if (line.startsWith("RESULT ")) {
                residentKb.append(line.split(' ').value(4).toDouble());
                return true;
            }
        return false;
    }

    // The application itself (offscreen) over a fresh copy of the storage:
    // its resident memory once its start-up is over, which from outside is
    // when, after its pages took over, its resident size has stayed within
    // half a megabyte and the cross-library database has not been written
    // for five seconds (the last background work, that database's first
    // sync, ends by giving memory back).
    bool measureApplication(int round)
    {
        static const QByteArray kPagesReady = QByteArrayLiteral("⏱️ [Startup] 페이지 준비: ");
        const QString home = root.path() + QStringLiteral("/app%1").arg(round);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root.path() + QStringLiteral("/data"), home});
        QProcessEnvironment environment = applicationEnvironment(home, root.path() + QStringLiteral("/Volumes"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(RC_APPLICATION_PATH), {});
        QByteArray output;
        QElapsedTimer limit;
        limit.start();
        bool ready = false;
        while (child.waitForStarted() && !ready && limit.elapsed() < 120000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(5);
            output += child.readAllStandardOutput();
            ready = output.contains(kPagesReady);
        }
        qint64 settledKb = -1;
        if (ready) {
            constexpr qint64 kSteadyKb = 512;
            constexpr int kSteadyPolls = 20; // of 250 ms
            const QString database = home + QStringLiteral("/data/com.Quillmoor.reelcask/cross.sqlite");
            const auto lastWritten = [&database] {
                QDateTime last;
                for (const QString &suffix : {QString(), QStringLiteral("-wal")})
                    last = std::max(last, QFileInfo(database + suffix).lastModified());
                return last;
            };
            qint64 lastKb = statusKb("VmRSS", child.processId());
            QDateTime written = lastWritten();
            QElapsedTimer since, unwritten;
            since.start();
            unwritten.start();
            for (int steady = 0; (steady < kSteadyPolls || unwritten.elapsed() < 5000) && limit.elapsed() < 180000;) {
                // Its output read meanwhile: a full pipe would stop it.
                QElapsedTimer poll;
                poll.start();
                while (poll.elapsed() < 250)
                    if (child.waitForReadyRead(int(250 - poll.elapsed())))
                        child.readAllStandardOutput();
                const qint64 kb = statusKb("VmRSS", child.processId());
                steady = std::abs(kb - lastKb) < kSteadyKb ? steady + 1 : 0;
                lastKb = kb;
                if (const QDateTime now = lastWritten(); now != written) {
                    written = now;
                    unwritten.restart();
                }
            }
            settledKb = lastKb;
            appSettledSeconds.append(double(since.elapsed()) / 1000);
        }
        child.kill();
        child.waitForFinished();
        QDir(home).removeRecursively();
        if (settledKb < 0)
            return false;
        appResidentKb.append(double(settledKb));
        return true;
    }
};

int measureMemory(int rounds)
{
    MemoryStorage many, none, bare;
    for (MemoryStorage *storage : {&many, &none, &bare})
        QDir().mkpath(storage->root.path() + QStringLiteral("/Volumes"));
    many.run({QStringLiteral("--prepare"), QStringLiteral("many")});
    none.run({QStringLiteral("--prepare"), QStringLiteral("empty")});
    bare.run({QStringLiteral("--prepare"), QStringLiteral("bare")});
    std::printf("load average at the start of the rounds: %s\n", qPrintable(loadAverage()));
    for (int round = 0; round < rounds; ++round) {
        // Each goes first in turn.
        MemoryStorage *order[] = {&many, &none, &bare};
        std::rotate(order, order + round % 3, order + 3);
        for (MemoryStorage *storage : order)
            if (!storage->measureOnce()) {
                std::printf("a start did not report its memory\n");
                return 1;
            }
    }
    for (int round = 0; round < rounds; ++round) {
        MemoryStorage *order[] = {&many, &none, &bare};
        std::rotate(order, order + round % 3, order + 3);
        for (MemoryStorage *storage : order)
            if (!storage->measureApplication(round)) {
                std::printf("a start of the application did not reach its pages\n");
                return 1;
            }
    }
    std::printf("rounds (MiB, with libraries / without / without media folders either):");
    for (int round = 0; round < rounds; ++round)
        std::printf(" %.0f/%.0f/%.0f", many.residentKb.value(round) / 1024, none.residentKb.value(round) / 1024,
                    bare.residentKb.value(round) / 1024);
    std::printf("\n");
    const double libraryFiles = double(kLibraries) * double(kFilesPerLibrary);
    const double folderFiles = double(kFolders) * double(mediaFolderRecord(0).cachedTotalFileCount);
    const double perLibraryFile = (median(many.residentKb) - median(none.residentKb)) * 1024 / libraryFiles;
    const double perFolderFile = (median(none.residentKb) - median(bare.residentKb)) * 1024 / folderFiles;
    std::printf("resident once the start-up is over, median of %d alternating rounds (load %s): %d libraries of %d "
                "files %.1f MiB, no library %.1f MiB, no library and no media folder %.1f MiB\n",
                rounds, qPrintable(loadAverage()), kLibraries, kFilesPerLibrary, median(many.residentKb) / 1024,
                median(none.residentKb) / 1024, median(bare.residentKb) / 1024);
    std::printf("per cached library file: %.0f bytes (%.2f KiB; target 1.2 KiB)\n", perLibraryFile,
                perLibraryFile / 1024);
    std::printf("per cached media folder file (%d folders, %.0f files): %.0f bytes (%.2f KiB; target 1.2 KiB)\n",
                kFolders, folderFiles, perFolderFile, perFolderFile / 1024);
    std::printf("the application (offscreen), rounds (MiB once settled; seconds from its pages to settled):");
    for (int round = 0; round < rounds; ++round)
        std::printf(" %.0f/%.0f/%.0f (%.0f/%.0f/%.0f s)", many.appResidentKb.value(round) / 1024,
                    none.appResidentKb.value(round) / 1024, bare.appResidentKb.value(round) / 1024,
                    many.appSettledSeconds.value(round), none.appSettledSeconds.value(round),
                    bare.appSettledSeconds.value(round));
    std::printf("\n");
    const double appPerLibraryFile = (median(many.appResidentKb) - median(none.appResidentKb)) * 1024 / libraryFiles;
    const double appPerFolderFile = (median(none.appResidentKb) - median(bare.appResidentKb)) * 1024 / folderFiles;
    std::printf("the application once settled, medians (load %s): %.1f / %.1f / %.1f MiB; per cached library file "
                "%.0f bytes (%.2f KiB), per cached media folder file %.0f bytes (%.2f KiB; targets 1.2 KiB)\n",
                qPrintable(loadAverage()), median(many.appResidentKb) / 1024, median(none.appResidentKb) / 1024,
                median(bare.appResidentKb) / 1024, appPerLibraryFile, appPerLibraryFile / 1024, appPerFolderFile,
                appPerFolderFile / 1024);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0) {
        qputenv("QT_LOGGING_RULES", "*=false");
        return measure();
    }
    if (argc > 2 && qstrcmp(argv[1], "--prepare-found") == 0) {
        qputenv("QT_LOGGING_RULES", "*=false");
        return prepareFound(QByteArray(argv[2]).toInt());
    }
    if (argc > 2 && qstrcmp(argv[1], "--prepare") == 0) {
        qputenv("QT_LOGGING_RULES", "*=false");
        return prepare(qstrcmp(argv[2], "empty") == 0  ? Scenario::noLibraries
                       : qstrcmp(argv[2], "bare") == 0 ? Scenario::bare
                                                       : Scenario::manyLibraries);
    }
    // "memory [rounds]": only the memory per cached file.
    if (argc > 1 && qstrcmp(argv[1], "memory") == 0)
        return measureMemory(argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : kRounds);
    // "found [rounds]" measures only the start-up after a drive search.
    if (argc > 1 && qstrcmp(argv[1], "found") == 0)
        return measureFound(argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : kRounds);
    const QByteArray name = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const Scenario scenario = name == "large"   ? Scenario::largeLibrary
                              : name == "empty" ? Scenario::noLibraries
                                                : Scenario::manyLibraries;
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("STARTUP_BENCH_ROOT");
    struct {
        QString value;
        const QString &path() const { return value; }
    } root{kept.isEmpty() ? temporary.path() : kept};
    qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    qputenv("REELCASK_VOLUMES_DIR", (root.path() + QStringLiteral("/Volumes")).toUtf8());
    QDir().mkpath(root.path() + QStringLiteral("/Volumes"));
    if (prepare(scenario) != 0)
        return 1;
    const QString storage = storageFileURL(QString());
    QStringList stored;
    for (const QString &name : QDir(storage).entryList(QDir::Files))
        stored.append(storage + u'/' + name);
    for (const QString &name : QDir(storage + QStringLiteral("/folder_structures")).entryList(QDir::Files))
        stored.append(storage + QStringLiteral("/folder_structures/") + name);

    QList<double> partial, ready, anchor, residentKb;
    for (int round = 0; round < kRounds; ++round) {
        // A previous child's index file would turn the next build into a load.
        if (scenario != Scenario::largeLibrary)
            QFile::remove(storage + QStringLiteral("/cross_analysis_index.json"));
        QProcess child;
        // A child that ends without its figures says why on its standard error.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure")});
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("a start ended without its figures (exit %d, its reason above)\n", child.exitCode());
            return 1;
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (round == 0 && line.startsWith("STEP "))
                std::printf("%s\n", line.mid(5).constData());
            if (!line.startsWith("RESULT "))
                continue;
            const QList<QByteArray> fields = line.split(' ');
            partial.append(fields.value(1).toDouble());
            ready.append(fields.value(2).toDouble());
            residentKb.append(fields.value(4).toDouble());
            if (round == 0)
                std::printf("restored media folders: %s, exit %d\n", fields.value(3).constData(), child.exitCode());
        }
        QElapsedTimer timer;
        timer.start();
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start(QStringLiteral("cat"), stored);
        cat.waitForFinished(-1);
        anchor.append(double(timer.nsecsElapsed()) / 1e6);
    }
    qint64 bytes = 0;
    for (const QString &file : std::as_const(stored))
        bytes += QFileInfo(file).size();
    std::printf("stored files: %lld, %.1f MB\n", qlonglong(stored.size()), double(bytes) / 1e6);
    std::printf("median of %d rounds: partiallyReady %.1f ms, ready %.1f ms, cat of the stored files %.1f ms\n",
                kRounds, median(partial), median(ready), median(anchor));
    std::printf("ratios: partiallyReady/cat %.2f, ready/cat %.2f\n", median(partial) / median(anchor),
                median(ready) / median(anchor));
    std::printf("resident once ready: %.1f MiB (median)\n", median(residentKb) / 1024);
    return scenario == Scenario::manyLibraries && name.isEmpty() ? measureFound() : 0;
}
