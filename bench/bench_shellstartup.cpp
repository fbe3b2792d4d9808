// Cold start of the application to the first paint of its main window, with
// a storage folder a busy editor has: 20 registered media folders holding
// 100,000 cached files in all (each 10 days x 10 cards x 50 clips) and 50
// stored libraries. Each round starts the real application as a new process
// (offscreen), notes when it printed its first-paint line and how much memory
// it held then (VmHWM), lets the restore finish and notes the peak again.
// The parent writes the storage folder once, with the stores' own writers.

#include "BenchProcess.h"

#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/Page2EventBus.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace rc;

namespace {

constexpr int kFolders = 20;
constexpr int kDays = 10;
constexpr int kCards = 10;
constexpr int kClipsPerCard = 50;
constexpr int kLibraries = 50;

QString g_root;

MediaFile clip(const QString &parent, const QString &root, int n)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.name = QStringLiteral("C%1.mov").arg(n, 4, 10, QLatin1Char('0'));
    file.url = parent + u'/' + file.name;
    file.relativePath = file.url.mid(root.size() + 1);
    file.sizeBytes = 104857600 + n;
    file.size = QStringLiteral("100 MB");
    file.creationDate = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
    file.modificationDate = file.creationDate;
    return file;
}

MediaFolder scannedFolder(int index)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    folder.resolvedURL = g_root + QStringLiteral("/media/Shoot %1").arg(index);
    folder.lastKnownPath = folder.resolvedURL;
    folder.loadState = FolderLoadState::complete;
    folder.isScanComplete = true;
    const QString root = *folder.resolvedURL;
    for (int d = 0; d < kDays; ++d) {
        MediaSubfolder day;
        day.id = QUuid::createUuid();
        day.name = QStringLiteral("Day %1").arg(d);
        day.url = root + u'/' + day.name;
        for (int c = 0; c < kCards; ++c) {
            MediaSubfolder card;
            card.id = QUuid::createUuid();
            card.name = QStringLiteral("Card %1").arg(c);
            card.url = day.url + u'/' + card.name;
            for (int n = 0; n < kClipsPerCard; ++n)
                card.files.append(clip(card.url, root, n));
            day.subfolders.append(card);
        }
        folder.subfolders.append(day);
    }
    folder.recalculateCachedCounts();
    folder.scannedFileCount = folder.cachedTotalFileCount;
    folder.estimatedFileCount = folder.cachedTotalFileCount;
    return folder;
}

StoredLibraryData library(int index)
{
    const QDateTime stamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature %1").arg(index);
    record.info.url = g_root + QStringLiteral("/projects/Feature %1.fcpbundle").arg(index);
    record.info.modificationDate = stamp;
    record.libraryModificationDate = stamp;
    record.storedAt = stamp;
    QList<FCPMediaFile> originals;
    for (int i = 0; i < 200; ++i) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("A%1.mov").arg(i);
        file.url = record.info.url + QStringLiteral("/Day 1/Original Media/") + file.name;
        file.sizeBytes = 1000000 + i;
        file.size = "1 MB";
        originals.append(file);
    }
    record.originalFiles = originals;
    return record;
}

// The files a previous run left: the folder list, checkpoints, subfolder
// caches, the structures and the library store.
bool writeStoredState()
{
    P2RestartProfiler profiler(Clock::system());
    FolderAnalysisStorageManager folderAnalyses(Clock::system(), profiler);
    FileAnalysisStorageManager fileAnalyses(Clock::system());
    MediaFolderStructureStorageManager structures;
    GlobalFileMetadataCache metadataCache(Clock::system());
    Page2EventBus bus;
    CrossStoreDirtyQueue dirtyQueue;
    AnalysisTaskManager tasks(Clock::system());
    MediaFoldersManager registry(MediaFoldersManager::Services{Clock::system(), folderAnalyses, fileAnalyses,
                                                                structures, metadataCache, profiler, bus, dirtyQueue,
                                                                tasks});
    QList<MediaFolder> folders;
    for (int f = 0; f < kFolders; ++f)
        folders.append(scannedFolder(f));
    registry.setFolders(folders);
    for (const MediaFolder &folder : std::as_const(folders)) {
        QDir().mkpath(*folder.resolvedURL);
        registry.updateSubfolderCacheInMemory(folder.id);
        structures.save(folder.id, makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc()));
    }
    registry.flushAtTermination();
    registry.waitForPendingWrites();
    structures.waitForPendingWrites();

    FCPLibraryStorageManager::Records records;
    for (int i = 0; i < kLibraries; ++i) {
        const StoredLibraryData record = library(i);
        records.insert(record.info.url, record);
    }
    FCPLibraryStorageManager writer(Clock::system(), &profiler);
    return ensureStorageDirectory().has_value() && writer.writeToDisk(records);
}

qint64 childStatusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Waits until the child printed `marker`; false when it ended or 30 s passed.
bool waitForLine(QProcess &child, QByteArray &output, const QByteArray &marker)
{
    QElapsedTimer limit;
    limit.start();
    while (!output.contains(marker)) {
        if (child.state() != QProcess::Running || limit.elapsed() > 30000)
            return false;
        child.waitForReadyRead(5);
        output += child.readAllStandardOutput();
    }
    return true;
}

void BM_ColdStartToFirstPaint(benchmark::State &state)
{
    double firstPaintMs = 0, ownFirstPaintMs = 0, restoredMs = 0;
    qint64 peakAtPaint = 0, peakRestored = 0;
    int round = 0;
    for (auto _ : state) {
        const QString tmp = g_root + QStringLiteral("/tmp%1").arg(round++);
        QDir().mkpath(tmp);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
        env.insert(QStringLiteral("XDG_DATA_HOME"), g_root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), g_root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("HOME"), g_root);
        QProcess child;
        child.setProcessEnvironment(env);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        child.start(QStringLiteral(RC_APPLICATION_PATH), {});
        child.waitForStarted();
        if (!waitForLine(child, output, QByteArrayLiteral("첫 화면 그리기"))) {
            state.SkipWithError("no first paint");
            break;
        }
        firstPaintMs += double(timer.nsecsElapsed()) / 1e6;
        peakAtPaint = std::max(peakAtPaint, childStatusKb(child.processId(), "VmHWM"));
        const qsizetype at = output.indexOf("첫 화면 그리기: ");
        ownFirstPaintMs += output.mid(at + qstrlen("첫 화면 그리기: ")).split('m').value(0).toDouble();
        if (!waitForLine(child, output, QByteArrayLiteral("[Restore] 전체 완료"))) {
            state.SkipWithError("the restore did not finish");
            break;
        }
        restoredMs += double(timer.nsecsElapsed()) / 1e6;
        if (!output.contains(QStringLiteral("[Restore] 시작: %1개 폴더").arg(kFolders).toUtf8())) {
            state.SkipWithError("the restore did not find the stored folders");
            break;
        }
        peakRestored = std::max(peakRestored, childStatusKb(child.processId(), "VmHWM"));
        child.terminate();
        child.waitForFinished(10000);
    }
    const double rounds = double(state.iterations());
    state.counters["first_paint_ms"] = firstPaintMs / rounds;
    state.counters["app_first_paint_ms"] = ownFirstPaintMs / rounds;
    state.counters["restored_ms"] = restoredMs / rounds;
    state.counters["peak_at_paint_MB"] = double(peakAtPaint) / 1e3;
    state.counters["peak_restored_MB"] = double(peakRestored) / 1e3;
}
BENCHMARK(BM_ColdStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_root = dir.path();
    qputenv("XDG_DATA_HOME", (g_root + QStringLiteral("/data")).toUtf8());
    if (!writeStoredState())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
