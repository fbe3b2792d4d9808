// The registry's restore at start-up against the rescan it spares: 20
// registered media folders holding 200,000 files in all (each folder 10
// days x 10 cards x 100 clips, plus a few clips of its own). One run
// alternates, per round:
//  - the light restore (folder list, checkpoints, subfolder cache): the
//    folder list is visible when it ends;
//  - the full restore of the structures (files read and decoded in parallel,
//    trees rebuilt off the main thread), with the longest stretch the main
//    thread went without handling an event;
//  - `find -type f` over the same 200,000 files on disk, warm: the walk a
//    rescan starts with, the anchor.
// The stored files are made once per run in a temporary storage folder; the
// tree for find is made once in /tmp and reused while its marker is there.

#include "StallMeter.h"

#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/SubfolderAnalysisCache.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace rc;

namespace {

constexpr int kFolders = 20;
constexpr int kDays = 10;
constexpr int kCards = 10;
constexpr int kClipsPerCard = 100;
const QString kTreeRoot = QStringLiteral("/tmp/reelcask-bench-registry-tree");
const QString kTreeMarker = kTreeRoot + QStringLiteral("/.complete");

int rootClips(int folder)
{
    return folder % 3 == 0 ? 0 : folder; // a few folders hold clips of their own
}

QString folderPath(int folder)
{
    return kTreeRoot + QStringLiteral("/Shoot %1").arg(folder);
}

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
    folder.resolvedURL = folderPath(index);
    folder.lastKnownPath = folder.resolvedURL;
    folder.bookmarkData = QByteArray(200, 'b');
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
            card.files.reserve(kClipsPerCard);
            for (int n = 0; n < kClipsPerCard; ++n)
                card.files.append(clip(card.url, root, n));
            day.subfolders.append(card);
        }
        folder.subfolders.append(day);
    }
    for (int n = 0; n < rootClips(index); ++n)
        folder.files.append(clip(root, root, n));
    folder.recalculateCachedCounts();
    folder.scannedFileCount = folder.cachedTotalFileCount;
    folder.estimatedFileCount = folder.cachedTotalFileCount;
    return folder;
}

// The same files on disk, empty, for the anchor.
void generateTree()
{
    if (QFile::exists(kTreeMarker))
        return;
    QDir(kTreeRoot).removeRecursively();
    std::fprintf(stderr, "generating the folders in %s ...\n", qPrintable(kTreeRoot));
    for (int f = 0; f < kFolders; ++f) {
        const QString root = folderPath(f);
        QStringList parents;
        for (int d = 0; d < kDays; ++d)
            for (int c = 0; c < kCards; ++c)
                parents.append(root + QStringLiteral("/Day %1/Card %2").arg(d).arg(c));
        for (const QString &parent : std::as_const(parents)) {
            QDir().mkpath(parent);
            for (int n = 0; n < kClipsPerCard; ++n) {
                const QByteArray file = QFile::encodeName(clip(parent, root, n).url);
                const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        for (int n = 0; n < rootClips(f); ++n) {
            const QByteArray file = QFile::encodeName(clip(root, root, n).url);
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    QFile marker(kTreeMarker);
    marker.open(QIODevice::WriteOnly);
}

// One process run's stores and registry, over the storage folder.
struct Run {
    Run()
        : profiler(Clock::system()), folderAnalyses(Clock::system(), profiler), fileAnalyses(Clock::system()),
          metadataCache(Clock::system()), tasks(Clock::system()),
          registry(MediaFoldersManager::Services{Clock::system(), folderAnalyses, fileAnalyses, structures,
                                                 metadataCache, profiler, bus, dirtyQueue, tasks})
    {
    }
    P2RestartProfiler profiler;
    FolderAnalysisStorageManager folderAnalyses;
    FileAnalysisStorageManager fileAnalyses;
    MediaFolderStructureStorageManager structures;
    GlobalFileMetadataCache metadataCache;
    MediaFolderEventBus bus;
    CrossStoreDirtyQueue dirtyQueue;
    AnalysisTaskManager tasks;
    MediaFoldersManager registry;
};

// The files a previous run left: the list, the checkpoints, a subfolder
// cache entry per folder and the 20 structures.
void writeStoredState()
{
    Run run;
    QList<MediaFolder> folders;
    for (int f = 0; f < kFolders; ++f)
        folders.append(scannedFolder(f));
    run.registry.setFolders(folders);
    SubfolderAnalysisCache::SubfolderStates states;
    for (const MediaFolder &folder : std::as_const(folders))
        for (const MediaSubfolder &day : folder.subfolders)
            states.insert(day.url, {day.url, SubfolderAnalysisState::completed(), 1000, 1000});
    run.registry.setSubfolderAnalysisState(states);
    for (const MediaFolder &folder : std::as_const(folders)) {
        run.registry.updateSubfolderCacheInMemory(folder.id);
        run.structures.save(folder.id, makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc()));
    }
    run.registry.flushAtTermination();
    run.registry.waitForPendingWrites();
}

qint64 findFileCount()
{
    QProcess find;
    find.start(QStringLiteral("find"), {kTreeRoot, QStringLiteral("-type"), QStringLiteral("f"),
                                        QStringLiteral("-name"), QStringLiteral("*.mov")});
    find.waitForFinished(-1);
    return find.readAllStandardOutput().count('\n');
}

void BM_RestoreAgainstRescan(benchmark::State &state)
{
    generateTree();
    writeStoredState();
    (void)findFileCount(); // warm the caches for the anchor
    double light = 0, full = 0, rescan = 0, stall = 0;
    qint64 restoredFiles = 0, foundFiles = 0;
    for (auto _ : state) {
        auto run = std::make_unique<Run>();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(run->registry.restoreLightweight());
        light += double(timer.nsecsElapsed()) / 1e6;

        bench::StallMeter meter;
        timer.restart();
        QCoro::waitFor(run->registry.restoreFull());
        full += double(timer.nsecsElapsed()) / 1e6;
        stall = std::max(stall, meter.longestMs());
        restoredFiles = 0;
        for (const MediaFolder &folder : run->registry.folderList())
            restoredFiles += folder.cachedTotalFileCount;
        run.reset();

        timer.restart();
        foundFiles = findFileCount();
        rescan += double(timer.nsecsElapsed()) / 1e6;
    }
    const double rounds = double(state.iterations());
    state.counters["light_ms"] = light / rounds;
    state.counters["full_ms"] = full / rounds;
    state.counters["find_ms"] = rescan / rounds;
    state.counters["light_over_find"] = light / rescan;
    state.counters["full_over_find"] = full / rescan;
    state.counters["main_stall_ms"] = stall;
    state.counters["files"] = double(restoredFiles);
    state.counters["found"] = double(foundFiles);
}
BENCHMARK(BM_RestoreAgainstRescan)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir storage;
    qputenv("XDG_DATA_HOME", storage.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
