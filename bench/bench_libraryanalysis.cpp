// The one-pass analysis of a large library, warm (the bundle's metadata in
// the page cache after the first run): 20 events of 1,000 media files each,
// half of them originals stored in the bundle and half symbolic links to
// media elsewhere, plus render and optimized files. The target is well under
// one second per analysis.

#include "library/FCPLibraryAnalyzer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
        || warmUp->symbolicLinkFiles.size() != kEvents * kLinksPerEvent) {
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

} // namespace

BENCHMARK_MAIN();
