// The quick scan's walk of one volume against fdfind over the same tree of
// about 500,000 entries, measured in one run with warm caches. The tree is
// generated once in /tmp (reused while its marker file is there). fdfind is
// optional: without it only our walk is timed.
//
// fdfind is asked the question the walk answers (the folders named
// *.fcpbundle), unrestricted so that it reads everything the walk reads; the
// tree has no hidden entries, no ignore files and empty libraries, so both
// read the same entries.

#include "core/CancellationToken.h"
#include "library/FCPQuickScanService.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rc;

namespace {

constexpr int kTop = 20;
constexpr int kMiddle = 25;
constexpr int kLeaves = 10;
constexpr int kFilesPerLeaf = 99;
constexpr int kLibraries = 100;
const QString kRoot = QStringLiteral("/tmp/reelcask-bench-quickscan-tree");
const QString kMarker = kRoot + QStringLiteral("/.complete");

int entryCount()
{
    const int directories = kTop + kTop * kMiddle + kTop * kMiddle * kLeaves;
    return directories + kTop * kMiddle * kLeaves * kFilesPerLeaf + kLibraries;
}

void generateTree()
{
    if (QFile::exists(kMarker))
        return;
    QDir(kRoot).removeRecursively();
    std::fprintf(stderr, "generating %d entries in %s ...\n", entryCount(), qPrintable(kRoot));
    int libraries = 0;
    for (int t = 0; t < kTop; ++t) {
        for (int m = 0; m < kMiddle; ++m) {
            for (int l = 0; l < kLeaves; ++l) {
                const QString leaf = QStringLiteral("%1/Project %2/Day %3/Card %4").arg(kRoot).arg(t).arg(m).arg(l);
                QDir().mkpath(leaf);
                const QByteArray base = QFile::encodeName(leaf);
                for (int f = 0; f < kFilesPerLeaf; ++f) {
                    const QByteArray file = base + "/C" + QByteArray::number(f) + ".mov";
                    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
            if (libraries < kLibraries)
                QDir().mkpath(QStringLiteral("%1/Project %2/Day %3/Edit %4.fcpbundle").arg(kRoot).arg(t).arg(m).arg(libraries++));
        }
    }
    QFile marker(kMarker);
    marker.open(QIODevice::WriteOnly);
}

int librariesFound(const ScanRawResult &result)
{
    int count = 0;
    for (const QStringList &libraries : result.libraryURLsByFolder)
        count += int(libraries.size());
    return count;
}

void BM_QuickScanWalk(benchmark::State &state)
{
    generateTree();
    int found = 0;
    for (auto _ : state) {
        const ScanRawResult result = FCPQuickScanService::walkVolume(kRoot, CancellationToken::none());
        found = librariesFound(result);
        benchmark::DoNotOptimize(found);
    }
    state.counters["libraries"] = found;
    state.counters["entries"] = entryCount();
    if (found != kLibraries)
        state.SkipWithError("the walk missed libraries");
}

void BM_FdFind(benchmark::State &state)
{
    const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    if (fd.isEmpty()) {
        state.SkipWithError("fdfind is not installed (apt-get install fd-find)");
        return;
    }
    generateTree();
    int found = 0;
    for (auto _ : state) {
        QProcess process;
        process.start(fd, {QStringLiteral("--unrestricted"), QStringLiteral("--type"), QStringLiteral("d"),
                           QStringLiteral("--extension"), QStringLiteral("fcpbundle"), QStringLiteral("."), kRoot});
        process.waitForFinished(-1);
        found = int(process.readAllStandardOutput().count('\n'));
    }
    state.counters["libraries"] = found;
    if (found != kLibraries)
        state.SkipWithError("fdfind found another number of libraries");
}

BENCHMARK(BM_QuickScanWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FdFind)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Remembers the real time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto timeOf = [&](const std::string &prefix) -> double {
        for (const auto &[name, time] : reporter.times)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return -1;
    };
    const double ours = timeOf("BM_QuickScanWalk");
    const double theirs = timeOf("BM_FdFind");
    if (ours > 0 && theirs > 0)
        std::printf("quick scan walk %.1f ms, fdfind %.1f ms: ours takes %.2fx fdfind's time (target <= 2)\n", ours,
                    theirs, ours / theirs);
    return 0;
}
