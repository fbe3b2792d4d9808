#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/CrossStoreRowBuilding.h"

#include "BenchProcess.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

constexpr int kReferences = 20000;
const QString kMediaRoot = QStringLiteral("/Volumes/M/media");

QString clipName(int i)
{
    return QStringLiteral("clip%1.mov").arg(i);
}

// The rows come from the worker's own builders, so the ids have their real
// shape: SHA-256 hex, spread over the whole key space like a user's are.
QList<MediaAssetInput> mediaInputs()
{
    QList<MediaAssetInput> inputs;
    inputs.reserve(kReferences);
    for (int i = 0; i < kReferences; ++i) {
        MediaFile file;
        file.url = kMediaRoot + QLatin1Char('/') + clipName(i);
        file.name = clipName(i);
        file.relativePath = clipName(i);
        file.sizeBytes = 1000 + i;
        inputs.append(makeMediaAssetInput(file));
    }
    return inputs;
}

// Every reference is a link into the media folder, so the edge rebuild
// writes one edge per reference.
QList<LibraryAssetRefRow> libraryRows(const QString &libraryPath)
{
    QList<LibraryAssetRefRow> rows;
    rows.reserve(kReferences);
    for (int i = 0; i < kReferences; ++i) {
        FCPMediaFile file;
        file.url = libraryPath + QStringLiteral("/E/Original Media/") + clipName(i);
        file.name = clipName(i);
        file.sizeBytes = 1000 + i;
        file.isSymlink = true;
        file.symlinkTarget = kMediaRoot + QLatin1Char('/') + clipName(i);
        rows.append(makeLibraryAssetRefRow(libraryPath, file));
    }
    return rows;
}

QString libraryPath(int l)
{
    return QStringLiteral("/Volumes/M/Lib%1.fcpbundle").arg(l);
}

} // namespace

// Full sync of 50 libraries of 20,000 references each into a fresh file,
// with a media folder of 20,000 files so that the edge rebuild has work.
static void BM_FullLibrarySync(benchmark::State &state)
{
    int argc = 0;
    static QCoreApplication app(argc, nullptr);
    // RC_BENCH_LIBRARIES shortens a run by hand; RC_BENCH_NO_MEDIA leaves the
    // media folder empty, to tell the inserts from the edge rebuild.
    const int requested = qEnvironmentVariableIntValue("RC_BENCH_LIBRARIES");
    const int kLibraries = requested > 0 ? requested : 50;
    const bool withMedia = !qEnvironmentVariableIsSet("RC_BENCH_NO_MEDIA");
    rc::bench::CpuUse before;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        CrossStoreDirtyQueue queue;
        CrossAnalysisStore store(dir.filePath(QStringLiteral("cross.sqlite")), Clock::system(), queue);
        if (withMedia)
            QCoro::waitFor(store.syncMediaScan(kMediaRoot, QStringLiteral("media"), QDateTime::currentDateTimeUtc(),
                                               mediaInputs()));
        QList<QList<LibraryAssetRefRow>> libraries;
        for (int l = 0; l < kLibraries; ++l)
            libraries.append(libraryRows(libraryPath(l)));
        before = rc::bench::cpuUse();
        state.ResumeTiming();
        for (int l = 0; l < kLibraries; ++l)
            QCoro::waitFor(store.syncLibraryScan(libraryPath(l), QStringLiteral("Lib%1").arg(l),
                                                 QDateTime::currentDateTimeUtc(), libraries[l]));
    }
    rc::bench::putCpuUse(state, before, double(state.iterations()));
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kLibraries) * kReferences * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullLibrarySync)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What the integrity check costs: the connection's open and first statement
// (the check then runs on a thread of its own) against a plain open and the
// same statement, alternating on the same file (warm in the page cache),
// which holds 10 libraries of 20,000 references and their edges; and how
// long the check itself takes.
static void BM_OpenWithIntegrityCheck(benchmark::State &state)
{
    int argc = 0;
    static QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cross.sqlite"));
    {
        CrossStoreDirtyQueue queue;
        CrossAnalysisStore store(path, Clock::system(), queue);
        QCoro::waitFor(store.syncMediaScan(kMediaRoot, QStringLiteral("media"), QDateTime::currentDateTimeUtc(),
                                           mediaInputs()));
        for (int l = 0; l < 10; ++l)
            QCoro::waitFor(store.syncLibraryScan(libraryPath(l), QStringLiteral("Lib%1").arg(l),
                                                 QDateTime::currentDateTimeUtc(), libraryRows(libraryPath(l))));
    }
    const QString first = QStringLiteral("SELECT value FROM cross_meta WHERE key = 'last_media_signature'");
    double checkedMs = 0, plainMs = 0, checkMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            DatabaseActor actor(path);
            if (!actor.query(first) || !actor.isSetUp())
                state.SkipWithError("the checked open failed");
            checkedMs += double(timer.nsecsElapsed()) / 1e6;
            actor.waitForIntegrityCheck();
            checkMs += double(timer.nsecsElapsed()) / 1e6;
        }
        timer.restart();
        {
            SqliteDatabase plain;
            if (!plain.open(path) || !plain.query(first))
                state.SkipWithError("the plain open failed");
        }
        plainMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["checked_ms"] = checkedMs / double(state.iterations());
    state.counters["plain_ms"] = plainMs / double(state.iterations());
    state.counters["checked_per_plain"] = checkedMs / plainMs;
    state.counters["check_done_ms"] = checkMs / double(state.iterations());
}
BENCHMARK(BM_OpenWithIntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
