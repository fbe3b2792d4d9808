#include "crossindex/CrossAnalysisStore.h"

#include "core/Clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace rc;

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
    constexpr int kReferences = 20000;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        CrossStoreDirtyQueue queue;
        CrossAnalysisStore store(dir.filePath(QStringLiteral("cross.sqlite")), Clock::system(), queue);
        QList<MediaAssetInput> inputs;
        for (int i = 0; i < kReferences; ++i) {
            MediaAssetInput input;
            input.absPath = QStringLiteral("/Volumes/M/media/clip%1.mov").arg(i);
            input.relativePathFromRoot = QStringLiteral("clip%1.mov").arg(i);
            input.fileName = QStringLiteral("clip%1.mov").arg(i);
            input.sizeBytes = 1000 + i;
            input.mediaType = QStringLiteral("video");
            inputs.append(input);
        }
        if (withMedia)
            QCoro::waitFor(store.syncMediaScan(QStringLiteral("/Volumes/M/media"), QStringLiteral("media"),
                                               QDateTime::currentDateTimeUtc(), inputs));
        QList<QList<LibraryAssetRefRow>> libraries;
        for (int l = 0; l < kLibraries; ++l) {
            QList<LibraryAssetRefRow> rows;
            rows.reserve(kReferences);
            for (int i = 0; i < kReferences; ++i) {
                LibraryAssetRefRow row;
                row.id = QStringLiteral("lib%1-ref%2").arg(l).arg(i);
                row.role = QStringLiteral("symlink");
                row.absPath = QStringLiteral("/Volumes/M/Lib%1.fcpbundle/E/Original Media/clip%2.mov").arg(l).arg(i);
                row.symlinkTarget = QStringLiteral("/Volumes/M/media/clip%1.mov").arg(i);
                row.fileName = QStringLiteral("clip%1.mov").arg(i);
                row.sizeBytes = 1000 + i;
                row.mediaType = QStringLiteral("video");
                rows.append(row);
            }
            libraries.append(rows);
        }
        state.ResumeTiming();
        for (int l = 0; l < kLibraries; ++l)
            QCoro::waitFor(store.syncLibraryScan(QStringLiteral("/Volumes/M/Lib%1.fcpbundle").arg(l),
                                                 QStringLiteral("Lib%1").arg(l), QDateTime::currentDateTimeUtc(),
                                                 libraries[l]));
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kLibraries) * kReferences * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullLibrarySync)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
