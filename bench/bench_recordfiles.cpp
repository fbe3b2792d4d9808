// The per-record store files at the size of a large installation, read and
// written the way the stores do it:
//  - folder analyses: the footage folders that 50 libraries of 20,000 media
//    files link into, one record per folder, 10,000 matched files and 2,000
//    reusable paths each;
//  - file analyses and duplicate lists: 100,000 media files, one record each.
// The reads run in a fresh child process, the peak memory reset before each,
// so that the figures belong to the read alone.

#include "BenchProcess.h"
#include "storage/RecordFile.h"
#include "core/StoreFile.h"
#include "storage/StoredDuplicateFileInfo.h"
#include "storage/StoredFileAnalysis.h"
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
constexpr int kFiles = 100000;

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

MatchedFile matchedFile(int i, const QString &folder)
{
    const QString name = QStringLiteral("A%1_C%2_260101.mov").arg(i % 100, 3, 10, QChar('0')).arg(i, 6, 10, QChar('0'));
    return MatchedFile{QUuid::createUuid(), folder + QStringLiteral("/Card %1/").arg(i % 40) + name, name,
                       MatchType::symlink, 1000000000 + i, MediaKind::video, QStringLiteral("1 GB")};
}

StoredFileAnalysis makeFileAnalysis(int i)
{
    const QString folder = QStringLiteral("/Volumes/Footage %1/Cards").arg(i % 50);
    const QDateTime stamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    StoredFileAnalysis record;
    record.volumeName = QStringLiteral("Footage %1").arg(i % 50);
    const MatchedFile file = matchedFile(i, folder);
    record.relativePath = file.filePath.mid(QStringLiteral("/Volumes/Footage %1/").arg(i % 50).size());
    record.filePath = file.filePath;
    record.fileModificationDate = stamp;
    record.storedAt = stamp;
    LibraryMatch match{QUuid::createUuid(), QStringLiteral("/Volumes/Media %1/Projects/Feature %1.fcpbundle").arg(i % 50),
                       QStringLiteral("Feature %1").arg(i % 50), {file}};
    record.analysisResult.libraryMatches = {match};
    record.analysisResult.totalFiles = 1;
    record.analysisResult.usedFiles = 1;
    return record;
}

StoredDuplicateFileInfo makeDuplicates(int i)
{
    const QString folder = QStringLiteral("/Volumes/Footage %1/Cards").arg(i % 50);
    const MatchedFile file = matchedFile(i, folder);
    StoredDuplicateFileInfo record;
    record.volumeName = QStringLiteral("Footage %1").arg(i % 50);
    record.filePath = file.filePath;
    record.fileModificationDate = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    record.storedAt = record.fileModificationDate;
    const QString copyFolder = QStringLiteral("/Volumes/Backup %1/Cards").arg(i % 50);
    record.duplicates = {DuplicateFileInfo{QUuid::createUuid(), copyFolder + u'/' + file.fileName, file.fileName,
                                           copyFolder, file.sizeBytes, MediaKind::video, file.size}};
    return record;
}

template<typename R>
struct File;
template<>
struct File<StoredFolderAnalysis> {
    static constexpr const char *name = "folder_analysis_storage.json";
    static constexpr int count = kFolders;
    static StoredFolderAnalysis make(int i) { return makeFolder(i); }
};
template<>
struct File<StoredFileAnalysis> {
    static constexpr const char *name = "file_analysis_storage.json";
    static constexpr int count = kFiles;
    static StoredFileAnalysis make(int i) { return makeFileAnalysis(i); }
};
template<>
struct File<StoredDuplicateFileInfo> {
    static constexpr const char *name = "duplicate_files_storage.json";
    static constexpr int count = kFiles;
    static StoredDuplicateFileInfo make(int i) { return makeDuplicates(i); }
};

template<typename R>
QString filePath()
{
    return qEnvironmentVariable("RC_BENCH_DIR") + u'/' + QLatin1StringView(File<R>::name);
}

template<typename R>
QHash<QString, R> &loaded()
{
    static QHash<QString, R> records;
    return records;
}

template<typename R>
void BM_ColdLoad(benchmark::State &state)
{
    for (auto _ : state) {
        bench::resetPeakMemory();
        const qint64 rssBefore = bench::statusKb("VmRSS");
        const bench::CpuUse cpuBefore = bench::cpuUse();
        QElapsedTimer timer;
        timer.start();
        auto read = readRecordFile<R>(filePath<R>(), {});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        bench::putCpuUse(state, cpuBefore);
        if (read.records.size() != File<R>::count)
            state.SkipWithError("the read did not give every record");
        const double fileMB = double(QFileInfo(filePath<R>()).size()) / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["peak_over_file"] = (double(bench::statusKb("VmHWM") - rssBefore) / 1e3) / fileMB;
        loaded<R>() = std::move(read.records);
    }
}

// What a save does off the main thread: encode the snapshot, write it atomically.
template<typename R>
void BM_Save(benchmark::State &state)
{
    double encodeMs = 0;
    const QString copy = filePath<R>() + QStringLiteral(".copy");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto bytes = encodeRecordFile(loaded<R>());
        encodeMs += double(timer.nsecsElapsed()) / 1e6;
        if (!bytes || !writeFileAtomically(copy, *bytes))
            state.SkipWithError("the save failed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    QFile::remove(copy);
    state.counters["encode_ms"] = encodeMs / double(state.iterations());
    loaded<R>().clear();
}

// The whole-tree reading and encoding these replaced, for scale (run after
// the cold read, so not cold themselves).
template<typename R>
void BM_ThroughTheWholeTree(benchmark::State &state)
{
    double readMs = 0, encodeMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto read = detail::readRecordFileThroughTree<R>(filePath<R>(), {});
        readMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const auto bytes = json::sharedJSONEncoder().encode(read.records);
        encodeMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["read_ms"] = readMs / double(state.iterations());
    state.counters["encode_ms"] = encodeMs / double(state.iterations());
}

#define RECORD_FILE_BENCHMARKS(R)                                                                                    \
    BENCHMARK(BM_ColdLoad<R>)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);                        \
    BENCHMARK(BM_Save<R>)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond)

RECORD_FILE_BENCHMARKS(StoredFolderAnalysis);
RECORD_FILE_BENCHMARKS(StoredFileAnalysis);
RECORD_FILE_BENCHMARKS(StoredDuplicateFileInfo);
// After every cold read: what the trees leave to the allocator would lower
// the peaks of the reads after them.
BENCHMARK(BM_ThroughTheWholeTree<StoredFolderAnalysis>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughTheWholeTree<StoredFileAnalysis>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughTheWholeTree<StoredDuplicateFileInfo>)->Iterations(1)->Unit(benchmark::kMillisecond);

template<typename R>
bool writeFile()
{
    QHash<QString, R> records;
    for (int i = 0; i < File<R>::count; ++i)
        records.insert(QStringLiteral("volume-%1:%2").arg(i % 50).arg(i), File<R>::make(i));
    const auto bytes = encodeRecordFile(records);
    return bytes && writeFileAtomically(filePath<R>(), *bytes);
}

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
    qputenv("RC_BENCH_DIR", dir.path().toUtf8());
    if (!writeFile<StoredFolderAnalysis>() || !writeFile<StoredFileAnalysis>() || !writeFile<StoredDuplicateFileInfo>())
        return 1;
    return bench::runMeasurementChild(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::dispatchMeasurement(argc, argv, measure, prepareAndMeasure);
}
