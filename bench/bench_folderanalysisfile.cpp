// The folder analysis store's file at the size of a large installation: the
// footage folders that 50 libraries of 20,000 media files link into, one
// record per folder, 10,000 matched files and 2,000 reusable paths each.
//
// The file is read and written the way the store does it, the cold read in a
// fresh child process so that its memory figures belong to the read alone.

#include "BenchProcess.h"
#include "storage/RecordFile.h"
#include "storage/StoreFile.h"
#include "storage/StoredFolderAnalysis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace rc;

namespace {

constexpr int kFolders = 50;
constexpr int kMatchedPerFolder = 10000;
constexpr int kReusablePerFolder = 2000;

StoredFolderAnalysis makeFolder(int index)
{
    const QString folder = QStringLiteral("/Volumes/Footage %1/Cards").arg(index);
    const QDateTime stamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    StoredFolderAnalysis record;
    record.volumeName = QStringLiteral("Footage %1").arg(index);
    record.relativePath = QStringLiteral("Cards");
    record.folderPath = folder;
    record.folderModificationDate = stamp;
    record.storedAt = stamp;
    LibraryMatch match;
    match.id = QUuid::createUuid();
    match.libraryPath = QStringLiteral("/Volumes/Media %1/Projects/Feature %1.fcpbundle").arg(index);
    match.libraryName = QStringLiteral("Feature %1").arg(index);
    match.matchedFiles.reserve(kMatchedPerFolder);
    for (int i = 0; i < kMatchedPerFolder; ++i) {
        MatchedFile file;
        file.id = QUuid::createUuid();
        file.fileName = QStringLiteral("A%1_C%2_260101.mov").arg(i % 100, 3, 10, QChar('0')).arg(i, 6, 10, QChar('0'));
        file.filePath = folder + QStringLiteral("/Card %1/").arg(i % 40) + file.fileName;
        file.matchType = MatchType::symlink;
        file.sizeBytes = 1000000000 + i;
        file.size = QStringLiteral("1 GB");
        match.matchedFiles.append(file);
    }
    record.analysisResult.libraryMatches = {match};
    for (int i = 0; i < kReusablePerFolder; ++i)
        record.analysisResult.reusableFilePaths.append(folder + QStringLiteral("/Unused/B%1.mov").arg(i));
    record.analysisResult.totalFiles = kMatchedPerFolder + kReusablePerFolder;
    record.analysisResult.usedFiles = kMatchedPerFolder;
    record.analysisResult.reusableFiles = kReusablePerFolder;
    return record;
}

QString filePath()
{
    return qEnvironmentVariable("RC_BENCH_FOLDER_FILE");
}

StoredFolderAnalyses g_records;

void BM_ColdLoad(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 rssBefore = bench::statusKb("VmRSS");
        const bench::CpuUse cpuBefore = bench::cpuUse();
        QElapsedTimer timer;
        timer.start();
        auto read = readRecordFile<StoredFolderAnalysis>(filePath(), {});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        bench::putCpuUse(state, cpuBefore);
        if (read.records.size() != kFolders)
            state.SkipWithError("the read did not give every folder");
        const double fileMB = double(QFileInfo(filePath()).size()) / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["hwm_MB"] = double(bench::statusKb("VmHWM")) / 1e3;
        state.counters["peak_over_file"] = (double(bench::statusKb("VmHWM") - rssBefore) / 1e3) / fileMB;
        g_records = std::move(read.records);
    }
}

// What a save does off the main thread: encode the snapshot, write it atomically.
void BM_Save(benchmark::State &state)
{
    double encodeMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto bytes = encodeRecordFile(g_records);
        encodeMs += double(timer.nsecsElapsed()) / 1e6;
        if (!bytes || !writeFileAtomically(filePath() + QStringLiteral(".copy"), *bytes))
            state.SkipWithError("the save failed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    QFile::remove(filePath() + QStringLiteral(".copy"));
    state.counters["encode_ms"] = encodeMs / double(state.iterations());
}

BENCHMARK(BM_ColdLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int measure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int prepareAndMeasure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folder_analysis_storage.json"));
    {
        StoredFolderAnalyses records;
        for (int i = 0; i < kFolders; ++i)
            records.insert(QStringLiteral("volume-%1:Cards").arg(i), makeFolder(i));
        const auto bytes = encodeRecordFile(records);
        if (!bytes || !writeFileAtomically(path, *bytes))
            return 1;
    }
    qputenv("RC_BENCH_FOLDER_FILE", path.toUtf8());
    return bench::runMeasurementChild(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::dispatchMeasurement(argc, argv, measure, prepareAndMeasure);
}
