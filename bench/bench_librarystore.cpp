// The library store at the size of a large installation: 50 libraries of
// 20,000 media files each (half of them links with targets).
//
// The parent process writes library_storage.json once into a temporary
// storage folder, then runs itself again with --measure so that the cold load
// starts in a fresh process: its memory figures (VmRSS, VmHWM of
// /proc/self/status) then belong to the load alone, not to building the data.

#include "BenchProcess.h"
#include "core/JsonCoding.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryStoreFile.h"
#include "core/StoreFile.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <cstring>
#include <malloc.h>
#include <memory>

using namespace rc;

namespace {

constexpr int kLibraries = 50;
constexpr int kFilesPerLibrary = 20000;

StoredLibraryData makeLibrary(int index)
{
    const QString path = QStringLiteral("/Volumes/Media %1/Projects/Feature %1.fcpbundle").arg(index);
    const QDateTime stamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature %1").arg(index);
    record.info.url = path;
    record.info.totalSize = "2.1 TB";
    record.info.totalSizeBytes = 2100000000000;
    record.info.originalMediaSize = "1.9 TB";
    record.info.modificationDate = stamp;
    record.libraryModificationDate = stamp;
    record.storedAt = stamp;
    QList<FCPMediaFile> originals, links;
    originals.reserve(kFilesPerLibrary / 2);
    links.reserve(kFilesPerLibrary / 2);
    QSet<QString> broken;
    for (int i = 0; i < kFilesPerLibrary; ++i) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("A%1_C%2_260101.mov").arg(i % 100, 3, 10, QChar('0')).arg(i, 6, 10, QChar('0'));
        file.url = path + QStringLiteral("/Day %1/Original Media/").arg(i % 20 + 1) + file.name;
        file.sizeBytes = 1000000000 + i;
        file.size = "1 GB";
        file.modificationDate = stamp.addSecs(i);
        file.creationDate = stamp;
        if (i % 2 == 1) {
            file.isSymlink = true;
            file.symlinkTarget = QStringLiteral("/Volumes/Footage %1/Card %2/").arg(index).arg(i % 40) + file.name;
            if (i % 97 == 1)
                broken.insert(json::uuidText(file.id));
            links.append(file);
        } else {
            originals.append(file);
        }
    }
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    record.validSymlinkCount = links.size() - broken.size();
    record.resolutionSummary = LinkResolutionSummary{links.size() - broken.size(), 0, broken.size(), 0, 0};
    record.brokenSymlinkIds = broken;
    record.enrichmentVersion = 6;
    return record;
}

QString storePath()
{
    return storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName));
}

// ---- the measuring process ------------------------------------------------------

std::unique_ptr<FCPLibraryStorageManager> g_store;
P2RestartProfiler *g_profiler = nullptr;

void BM_ColdLoad(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 rssBefore = bench::statusKb("VmRSS");
        g_store = std::make_unique<FCPLibraryStorageManager>(Clock::system(), *g_profiler);
        const bench::CpuUse cpuBefore = bench::cpuUse();
        QElapsedTimer timer;
        timer.start();
        const auto records = QCoro::waitFor(g_store->loadAsync());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        bench::putCpuUse(state, cpuBefore);
        if (records.size() != kLibraries)
            state.SkipWithError("the load did not give every library");
        const qint64 hwm = bench::statusKb("VmHWM");
        const qint64 rssAfter = bench::statusKb("VmRSS");
        const double fileMB = double(QFileInfo(storePath()).size()) / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["rss_before_MB"] = double(rssBefore) / 1e3;
        state.counters["rss_loaded_MB"] = double(rssAfter) / 1e3;
        state.counters["hwm_MB"] = double(hwm) / 1e3;
        state.counters["peak_over_file"] = (double(hwm - rssBefore) / 1e3) / fileMB;
        state.counters["resident_over_file"] = (double(rssAfter - rssBefore) / 1e3) / fileMB;
        // What the records hold, without what the allocator keeps for reuse.
        state.counters["heap_in_use_MB"] = double(mallinfo2().uordblks) / 1e6;
    }
}

// One debounced save: the snapshot is taken on the main thread, the encoding
// and the atomic write of the whole file run on the store's writer thread.
void BM_DebouncedSave(benchmark::State &state)
{
    int round = 0;
    double mainThreadMs = 0;
    const bench::CpuUse cpuBefore = bench::cpuUse();
    for (auto _ : state) {
        const QString key = g_store->allLibraryData().keys().value(0);
        StoredLibraryData record = *g_store->libraryData(key);
        record.storedAt = record.storedAt.addSecs(++round);
        g_store->saveLibraryData(key, record);
        QElapsedTimer timer;
        timer.start();
        auto flush = g_store->flushPendingPersist(); // what the debounce runs when it falls due
        mainThreadMs += double(timer.nsecsElapsed()) / 1e6;
        QCoro::waitFor(flush);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    bench::putCpuUse(state, cpuBefore, double(state.iterations()));
    state.counters["main_thread_ms"] = mainThreadMs / double(state.iterations());
    state.counters["file_MB"] = double(QFileInfo(storePath()).size()) / 1e6;
    state.counters["hwm_MB"] = double(bench::statusKb("VmHWM")) / 1e3;
}

// The parts of a load and a save, each alone: decoding the file's bytes
// (from memory, so no disk in the figure), encoding them, and the atomic
// write of the bytes (QSaveFile: temporary file, sync, rename).
void BM_DecodeOnly(benchmark::State &state)
{
    QFile file(storePath());
    if (!file.open(QIODevice::ReadOnly))
        return state.SkipWithError("no file");
    const QByteArray bytes = file.readAll();
    const bench::CpuUse cpuBefore = bench::cpuUse();
    for (auto _ : state) {
        const auto content = state.range(0) ? decodeLibraryFile(bytes) : [&] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            return decodeLibraryFileThroughTrees(buffer);
        }();
        if (!content || content->records.size() != kLibraries)
            state.SkipWithError("the decode did not give every library");
        benchmark::DoNotOptimize(content);
    }
    bench::putCpuUse(state, cpuBefore, double(state.iterations()));
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void BM_EncodeOnly(benchmark::State &state)
{
    const FCPLibraryStorageManager::Records records = g_store->allLibraryData();
    const bench::CpuUse cpuBefore = bench::cpuUse();
    for (auto _ : state) {
        auto bytes = state.range(0) ? encodeLibraryFile(records) : encodeLibraryFileThroughTrees(records);
        if (!bytes)
            state.SkipWithError("the encode failed");
        state.SetBytesProcessed(bytes->size());
        benchmark::DoNotOptimize(bytes);
    }
    bench::putCpuUse(state, cpuBefore, double(state.iterations()));
}

void BM_AtomicWriteOnly(benchmark::State &state)
{
    QFile file(storePath());
    if (!file.open(QIODevice::ReadOnly))
        return state.SkipWithError("no file");
    const QByteArray bytes = file.readAll();
    file.close();
    for (auto _ : state) {
        if (!writeFileAtomically(storePath() + QStringLiteral(".copy"), bytes))
            state.SkipWithError("the write failed");
    }
    QFile::remove(storePath() + QStringLiteral(".copy"));
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

// The debounced save's write, split: encoding the records on the pool while
// their text goes into the temporary file, then the commit (sync, rename).
void BM_SaveSplit(benchmark::State &state)
{
    const FCPLibraryStorageManager::Records records = g_store->allLibraryData();
    const QString path = storePath() + QStringLiteral(".copy");
    double writeMs = 0, commitMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        qint64 written = 0;
        const auto saved = writeFileAtomically(path, [&](QIODevice &file) {
            auto result = writeLibraryFile(file, records);
            written = timer.nsecsElapsed();
            return result;
        });
        if (!saved)
            state.SkipWithError("the write failed");
        writeMs += double(written) / 1e6;
        commitMs += double(timer.nsecsElapsed() - written) / 1e6;
    }
    QFile::remove(path);
    state.counters["encode_write_ms"] = writeMs / double(state.iterations());
    state.counters["commit_ms"] = commitMs / double(state.iterations());
}

// The one atomic writer against QSaveFile, the writer a Qt program would
// pick, alternating within each iteration on the same text: argument 0 the
// file's bytes in one write, 1 the records streamed in as they are encoded
// (a comma and a record per write, the library store's save).
void BM_WriterAgainstQSaveFile(benchmark::State &state)
{
    const FCPLibraryStorageManager::Records records = g_store->allLibraryData();
    QFile source(storePath());
    if (!source.open(QIODevice::ReadOnly))
        return state.SkipWithError("no file");
    const QByteArray bytes = source.readAll();
    const QString path = storePath() + QStringLiteral(".copy");
    const auto fill = [&](QIODevice &file) -> std::expected<void, QString> {
        if (state.range(0))
            return writeLibraryFile(file, records);
        if (file.write(bytes) != bytes.size())
            return std::unexpected(file.errorString());
        return {};
    };
    double oursMs = 0, anchorMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!writeFileAtomically(path, fill))
            state.SkipWithError("the write failed");
        oursMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QSaveFile anchor(path);
        if (!anchor.open(QIODevice::WriteOnly) || !fill(anchor) || !anchor.commit())
            state.SkipWithError("the anchor's write failed");
        anchorMs += double(timer.nsecsElapsed()) / 1e6;
    }
    QFile::remove(path);
    state.counters["ours_ms"] = oursMs / double(state.iterations());
    state.counters["qsavefile_ms"] = anchorMs / double(state.iterations());
    state.counters["ours_per_qsavefile"] = oursMs / anchorMs;
}

// Cold load first: it must run in the fresh process.
BENCHMARK(BM_ColdLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebouncedSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// Argument 1: the streaming form; 0: the tree form it replaced.
BENCHMARK(BM_DecodeOnly)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOnly)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicWriteOnly)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSplit)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterAgainstQSaveFile)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);

int measure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    P2RestartProfiler profiler;
    g_profiler = &profiler;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_store.reset();
    return 0;
}

// ---- the parent --------------------------------------------------------------

int prepareAndMeasure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    {
        FCPLibraryStorageManager::Records records;
        for (int i = 0; i < kLibraries; ++i) {
            const StoredLibraryData record = makeLibrary(i);
            records.insert(record.info.url, record);
        }
        P2RestartProfiler profiler;
        FCPLibraryStorageManager writer(Clock::system(), profiler);
        if (!ensureStorageDirectory() || !writer.writeToDisk(records))
            return 1;
    }
    return bench::runMeasurementChild(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::dispatchMeasurement(argc, argv, measure, prepareAndMeasure);
}
