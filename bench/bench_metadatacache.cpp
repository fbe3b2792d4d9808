// The metadata cache at 100,000 records (video files with capture details).
//
// The parent process writes global_file_metadata_cache.json once into a
// temporary storage folder, then runs itself again with --measure so that
// the cold load starts in a fresh process: VmHWM of /proc/self/status then
// belongs to the load alone, not to building the data.

#include "BenchProcess.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/StorageFacade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <cstring>
#include <memory>

using namespace rc;

namespace {

constexpr int kRecords = 100000;

// Starts a new VmHWM measure from the current resident size.
QString clipPath(int i)
{
    return QStringLiteral("/Volumes/Footage %1/Project %2/Card %3/A%4_C%5_260101.mov")
        .arg(i % 4)
        .arg(i % 50, 3, 10, QChar('0'))
        .arg(i % 40, 2, 10, QChar('0'))
        .arg(i % 100, 3, 10, QChar('0'))
        .arg(i, 6, 10, QChar('0'));
}

MediaMetadata clipMetadata(int i)
{
    const QDateTime shot(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    return MediaMetadata::video(VideoMetadata({
        .width = 3840,
        .height = 2160,
        .frameRate = 23.976,
        .codec = "Apple ProRes 422 HQ",
        .bitRate = 707000000 + i,
        .duration = 12.5 + i % 300,
        .colorSpace = "Rec. 709",
        .bitDepth = 10,
        .audioChannels = 2,
        .audioSampleRate = 48000,
        .audioCodec = "Linear PCM",
        .capture = VideoCaptureMetadata({.cameraMake = "Blackmagic Design",
                                         .cameraModel = "Pocket Cinema Camera 6K",
                                         .captureDate = shot.addSecs(i)}),
        .startTimecode = "01:00:00:00",
        .scanMode = "Progressive",
    }));
}

QDateTime modificationDate(int i)
{
    return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(i);
}

QString storePath()
{
    return storageFileURL(GlobalFileMetadataCache::storageFileName());
}

// ---- the measuring process ------------------------------------------------------

std::unique_ptr<GlobalFileMetadataCache> g_cache;

void BM_ColdLoad(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 rssBefore = bench::statusKb("VmRSS");
        bench::resetPeakMemory();
        g_cache = std::make_unique<GlobalFileMetadataCache>(Clock::system());
        const bench::CpuUse cpuBefore = bench::cpuUse();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(g_cache->loadAsync());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        bench::putCpuUse(state, cpuBefore);
        if (g_cache->memoryCount() != GlobalFileMetadataCache::maxMemoryEntries)
            state.SkipWithError("the load did not keep the newest records");
        const qint64 hwm = bench::statusKb("VmHWM");
        const double fileMB = double(QFileInfo(storePath()).size()) / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["rss_before_MB"] = double(rssBefore) / 1e3;
        state.counters["hwm_MB"] = double(hwm) / 1e3;
        state.counters["peak_over_file"] = (double(hwm) / 1e3) / fileMB;
        state.counters["peak_growth_over_file"] = (double(hwm - rssBefore) / 1e3) / fileMB;
    }
}

// One save of 100,000 records (a batch lets memory hold more than the usual
// 5000): the call on the main thread only takes a snapshot; encoding and the
// atomic write run on the writer thread.
void BM_BatchSave(benchmark::State &state)
{
    g_cache->beginBatchProcessing();
    for (int i = 0; i < kRecords; ++i)
        g_cache->storeMetadata(clipPath(i), 1000000000 + i, modificationDate(i), clipMetadata(i));
    double mainThreadMs = 0;
    const bench::CpuUse cpuBefore = bench::cpuUse();
    for (auto _ : state) {
        bench::resetPeakMemory();
        const qint64 rssBefore = bench::statusKb("VmRSS");
        QElapsedTimer timer;
        timer.start();
        g_cache->writeBatchToDisk();
        mainThreadMs += double(timer.nsecsElapsed()) / 1e6;
        g_cache->waitUntilWritten();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["save_peak_growth_MB"] = double(bench::statusKb("VmHWM") - rssBefore) / 1e3;
    }
    bench::putCpuUse(state, cpuBefore, double(state.iterations()));
    g_cache->endBatchProcessing();
    g_cache->waitUntilWritten();
    state.counters["main_thread_ms"] = mainThreadMs / double(state.iterations());
    state.counters["file_MB"] = double(QFileInfo(storePath()).size()) / 1e6;
    state.counters["records"] = double(g_cache->memoryCount());
}

// The everyday write: a store outside batch mode rewrites memory's 5000
// records (the bound outside batches).
void BM_StoreSave(benchmark::State &state)
{
    g_cache.reset();
    GlobalFileMetadataCache cache(Clock::system());
    cache.deleteStorageFile(); // start from an empty file, not the 100,000 above
    cache.beginBatchProcessing();
    for (int i = 0; i < GlobalFileMetadataCache::maxMemoryEntries - 1; ++i)
        cache.storeMetadata(clipPath(i), 1000000000 + i, modificationDate(i), clipMetadata(i));
    cache.endBatchProcessing();
    cache.waitUntilWritten();
    double mainThreadMs = 0;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        cache.storeMetadata(clipPath(0), 1000000000 + ++round, modificationDate(0), clipMetadata(0));
        mainThreadMs += double(timer.nsecsElapsed()) / 1e6;
        cache.waitUntilWritten();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["main_thread_ms"] = mainThreadMs / double(state.iterations());
    state.counters["file_MB"] = double(QFileInfo(storePath()).size()) / 1e6;
    state.counters["records"] = double(cache.memoryCount());
}

// Cold load first: it must run in the fresh process.
BENCHMARK(BM_ColdLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSave)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int measure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_cache.reset();
    return 0;
}

// ---- the parent --------------------------------------------------------------

int prepareAndMeasure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    {
        StoredGlobalFileMetadataCache content;
        content.storedAt = QDateTime::currentDateTimeUtc();
        content.files.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const QString path = clipPath(i);
            content.files.insert(path, StoredFileMetadata{1, path, 1000000000 + i, modificationDate(i),
                                                          clipMetadata(i), content.storedAt, content.storedAt});
        }
        const auto bytes = content.encodeFile();
        if (!bytes || !ensureStorageDirectory())
            return 1;
        QFile file(storePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
            return 1;
    }
    return bench::runMeasurementChild(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::dispatchMeasurement(argc, argv, measure, prepareAndMeasure);
}
