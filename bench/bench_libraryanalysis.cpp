// The one-pass analysis of a large library, warm (the bundle's metadata in
// the page cache after the first run): 20 events of 1,000 media files each,
// half of them originals stored in the bundle and half symbolic links to
// media elsewhere, plus render and optimized files. The target is well under
// one second per analysis.
//
// Then the analysis side by side with `find BUNDLE -printf '%s %T@ %l\n'`,
// which reads what the walk needs (one lstat of every entry, one readlink of
// every link): alternating rounds in one run, the medians compared. The
// target is at most 1.2 times find's time.

#include "library/FCPLibraryAnalyzer.h"
#include "library/FolderSize.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace rc;

namespace {

constexpr int kEvents = 20;
constexpr int kOriginalsPerEvent = 500;
constexpr int kLinksPerEvent = 500;

struct Fixture {
    QTemporaryDir dir;
    QString bundle = dir.path() + QStringLiteral("/Large.fcpbundle");

    Fixture()
    {
        for (int e = 0; e < kEvents; ++e) {
            const QString event = bundle + QStringLiteral("/Event %1").arg(e);
            QDir().mkpath(event + QStringLiteral("/Original Media"));
            QDir().mkpath(event + QStringLiteral("/Render Files/High Quality Media"));
            QDir().mkpath(event + QStringLiteral("/Transcoded Media/Proxy Media"));
            QDir().mkpath(event + QStringLiteral("/Project %1").arg(e));
            writeSparse(event + QStringLiteral("/CurrentVersion.fcpevent"), 65536);
            for (int i = 0; i < kOriginalsPerEvent; ++i)
                writeSparse(event + QStringLiteral("/Original Media/C%1.mov").arg(i, 4, 10, QLatin1Char('0')),
                            200'000'000 + i);
            for (int i = 0; i < kLinksPerEvent; ++i) {
                const QByteArray target = QFile::encodeName(
                    QStringLiteral("/Volumes/Archive/Footage/Event %1/L%2.mov").arg(e).arg(i));
                const QByteArray at = QFile::encodeName(
                    event + QStringLiteral("/Original Media/L%1.mov").arg(i, 4, 10, QLatin1Char('0')));
                if (::symlink(target.constData(), at.constData()) != 0)
                    qFatal("cannot create a link");
            }
            for (int i = 0; i < 20; ++i) {
                writeSparse(event + QStringLiteral("/Render Files/High Quality Media/R%1.mov").arg(i), 5'000'000);
                writeSparse(event + QStringLiteral("/Transcoded Media/Proxy Media/P%1.mov").arg(i), 2'000'000);
            }
        }
    }

    // Sparse: the walk reads sizes, never contents, so the fixture costs no
    // disk space however large its files claim to be.
    static void writeSparse(const QString &path, qint64 size)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot write the fixture");
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_AnalyzeLargeLibraryWarm(benchmark::State &state)
{
    const QString bundle = fixture().bundle;
    const auto warmUp = FCPLibraryAnalyzer::analyze(bundle, false);
    if (!warmUp || warmUp->originalFiles.size() != kEvents * kOriginalsPerEvent
        || warmUp->symbolicLinkFiles.size() != kEvents * kLinksPerEvent
        || warmUp->info.totalSizeBytes != FCPLibraryAnalyzer::folderSize(bundle)) {
        state.SkipWithError("the fixture did not analyse as expected");
        return;
    }
    for (auto _ : state) {
        auto result = FCPLibraryAnalyzer::analyze(bundle, false);
        benchmark::DoNotOptimize(result);
    }
    state.counters["mediaFiles"] = double(kEvents * (kOriginalsPerEvent + kLinksPerEvent));
}
BENCHMARK(BM_AnalyzeLargeLibraryWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double millisecondsOfAnalysis(const QString &bundle)
{
    QElapsedTimer timer;
    timer.start();
    auto result = FCPLibraryAnalyzer::analyze(bundle, false);
    benchmark::DoNotOptimize(result);
    return double(timer.nsecsElapsed()) / 1e6;
}

// From the start of the process to its end, its output thrown away.
double millisecondsOfFind(const QString &find, const QString &bundle)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(find, {bundle, QStringLiteral("-printf"), QStringLiteral("%s %T@ %l\n")});
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

void compareWithFind()
{
    const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
    if (find.isEmpty()) {
        std::printf("find is not installed: no comparison\n");
        return;
    }
    const QString bundle = fixture().bundle;
    millisecondsOfAnalysis(bundle);
    millisecondsOfFind(find, bundle);
    constexpr int kRounds = 41;
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < kRounds; ++round) {
        // Alternating which goes first, so neither always finds the caches
        // as the other left them.
        if (round % 2) {
            theirs.push_back(millisecondsOfFind(find, bundle));
            ours.push_back(millisecondsOfAnalysis(bundle));
        } else {
            ours.push_back(millisecondsOfAnalysis(bundle));
            theirs.push_back(millisecondsOfFind(find, bundle));
        }
    }
    const double analysis = median(ours);
    const double anchor = median(theirs);
    std::printf("analysis %.1f ms, find %.1f ms (medians of %d alternating rounds): ours takes %.2fx find's time "
                "(target <= 1.2)\n",
                analysis, anchor, kRounds, analysis / anchor);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithFind();
    return 0;
}
