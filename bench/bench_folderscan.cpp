// A full scan of a media folder of 500,000 entries (camera-card folders with
// their clips, stills, sidecars and the hidden files cameras and Macs leave)
// set beside the anchor walks of the same tree, in one run, alternating,
// medians compared, each against an anchor of its own kind:
//   - call against call, in this process: the scan against a plain
//     getdents64 + statx walk that reads and stats the same entries as the
//     scan, on the same number of threads as the scan walks on, split as the
//     scan splits the tree, and builds nothing (PlainWalk.h): the floor;
//     targets: the full scan within 1.5 times it, the walk and trees within
//     1.2 times;
//   - process against process: the scan as a process of its own (started,
//     the folder scanned and its structure saved and synced, ended) against
//     the plain walk as a process of its own (PlainWalkProcess.cpp, the
//     same threads; target: within 1.3 times it), `fdfind -uu . DIR` (the
//     parallel walker, every entry, one thread per core; target: within 0.6
//     times it) and `find DIR -printf '%s %T@\n'` (one lstat of every entry,
//     hidden ones included). Each process over an empty folder shows what
//     starting and ending cost.
//     fdfind is skipped when it is not installed (apt-get install fd-find).
// Every walk runs once before the rounds, so that all find the metadata
// cached. The entries each of them reads and stats are printed beside the
// times: the scan skips hidden names unread and stats only folders and media
// files, so a ratio to find or fdfind compares unequal work.
// "Full scan" is what Phase 2 pays: the tree built (sorted, counted), its
// stored form made and the structure file written. Then an incremental rescan
// after 1% of the entries changed (a local folder's, as the registry's
// refresh makes it: top-level folders side by side), merged over the stored
// tree and saved,
// alternating with the full scan; target: under 0.20 of it. Its save makes
// the stored form against the structure stored before, as the registry
// does; beside it, alternating, the same save with the whole tree converted
// again. Peak memory is
// the resident high-water mark of one full scan in a fresh process, set
// beside what the trees it keeps take, per entry.
//
// On a shared machine the ratios of single rounds are reported too (best and
// median, each round's scan set beside the anchor runs of that same round),
// with the load average before and after. The first argument sets the number
// of rounds (default 9).
//
// Not part of the test suite: run by hand from build/default/bench.
// `--scan-process ROOT DATA` is the scan as a process of its own (what the
// rounds time; with RC_BENCH_PHASES set it tells when its walk ended, its
// tree was converted and its save was done; with RC_BENCH_TREES_ONLY set it
// walks and builds the trees and saves nothing); RC_BENCH_PROFILE (below) runs
// one part again and again for a profiler.

#include "BenchFigures.h"
#include "BenchProcess.h"
#include "PlainWalk.h"

#include "mediafolders/CachedTreeMerge.h"
#include "mediafolders/ChunkedDirectoryScan.h"
#include "mediafolders/DirectoryScan.h"
#include "mediafolders/FolderStructureFiles.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/StructurePiecesAhead.h"
#include "model/CachedTreeConversion.h"
#include "core/JsonStreamWriter.h"
#include "model/MediaFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rc;

namespace {

using rc::bench::loadAverage;

// RC_BENCH_ENTRIES sets another size (a profiler's run takes a smaller tree).
const qint64 kEntries = [] {
    const qint64 wanted = qEnvironmentVariableIntValue("RC_BENCH_ENTRIES");
    return wanted > 0 ? wanted : qint64(500000);
}();

qint64 g_created = 0;

// A file of `size` bytes that takes no room: its size is what the scan
// reads (and writes as text for every media file), its content never.
void makeFile(const QByteArray &path, qint64 size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) {
        std::perror(path.constData());
        std::exit(1);
    }
    ::close(fd);
    ++g_created;
}

// Sizes that vary from file to file around a camera's: `typical` and up to
// a third more.
qint64 sizeNear(qint64 typical, int i)
{
    return typical + (typical / 3) * ((i * 7919) % 1000) / 1000;
}

void makeDir(const QByteArray &path)
{
    ::mkdir(path.constData(), 0755);
    ++g_created;
}

// One card: DCIM with stills (raw and JPEG pairs, AppleDouble twins), a video
// card's PRIVATE tree (clips, XML sidecars, thumbnails), the Mac's hidden
// files, each of about its usual size. About 2,000 entries.
void makeCard(const QByteArray &root, int card)
{
    const QByteArray base = root + "/Card_" + QByteArray::number(card).rightJustified(3, '0');
    makeDir(base);
    makeFile(base + "/.DS_Store", 6148);
    makeDir(base + "/DCIM");
    for (int roll = 0; roll < 4 && g_created < kEntries; ++roll) {
        const QByteArray dir = base + "/DCIM/" + QByteArray::number(100 + roll) + "CANON";
        makeDir(dir);
        for (int i = 0; i < 110 && g_created < kEntries - 3; ++i) {
            const QByteArray stem = dir + "/IMG_" + QByteArray::number(roll * 1000 + i).rightJustified(4, '0');
            makeFile(stem + ".CR3", sizeNear(25'000'000, i));
            makeFile(stem + ".JPG", sizeNear(7'000'000, i));
            makeFile(dir + "/._IMG_" + QByteArray::number(roll * 1000 + i).rightJustified(4, '0') + ".JPG", 4096);
        }
    }
    const QByteArray m4 = base + "/PRIVATE/M4ROOT";
    makeDir(base + "/PRIVATE");
    makeDir(m4);
    makeDir(m4 + "/CLIP");
    makeDir(m4 + "/THMBNL");
    makeDir(m4 + "/SUB");
    for (int i = 0; i < 150 && g_created < kEntries - 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1).rightJustified(4, '0');
        makeFile(m4 + "/CLIP/C" + n + ".MP4", sizeNear(900'000'000, i));
        makeFile(m4 + "/CLIP/C" + n + "M01.XML", sizeNear(2'000, i));
        makeFile(m4 + "/THMBNL/C" + n + "T01.JPG", sizeNear(12'000, i));
        makeFile(m4 + "/SUB/C" + n + "S03.MP4", sizeNear(15'000'000, i));
    }
    makeFile(m4 + "/MEDIAPRO.XML", 9000);
}

// Waits until what was written to the disk of `path` is on it: the rounds
// then find no write-back of the generated tree under way, which would be
// in front of every sync the scan's save makes (and of none of the walks).
void settleDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

QString generateTree(const QString &parent)
{
    const QString root = parent + QStringLiteral("/Cards");
    const QByteArray encoded = QFile::encodeName(root);
    g_created = 0;
    makeDir(encoded);
    for (int card = 0; g_created < kEntries; ++card)
        makeCard(encoded, card);
    settleDisk(root);
    return root;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Best (lowest) and median of the per-round ratios.
void printRoundRatios(const char *label, const std::vector<double> &ours, const std::vector<double> &theirs)
{
    if (theirs.size() != ours.size() || ours.empty())
        return;
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / theirs[i]);
    std::printf("  per round %s: best %.2f, median %.2f, worst %.2f\n", label,
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
}

// What one process started by millisecondsOf spent beside its wall time:
// the CPU of all its threads, user and kernel apart, and its minor page
// faults (each fresh page of memory one, zeroed by the kernel), taken from
// what this process's reaped children add up to.
struct ChildCosts {
    double userMs = 0;
    double systemMs = 0;
    double minorFaults = 0;
};

ChildCosts childrenSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return (double(t.tv_sec) * 1e6 + double(t.tv_usec)) / 1e3; };
    return {ms(usage.ru_utime), ms(usage.ru_stime), double(usage.ru_minflt)};
}

double millisecondsOf(const QString &program, const QStringList &arguments, ChildCosts *costs = nullptr)
{
    const ChildCosts before = childrenSoFar();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (costs) {
        const ChildCosts after = childrenSoFar();
        *costs = {after.userMs - before.userMs, after.systemMs - before.systemMs,
                  after.minorFaults - before.minorFaults};
    }
    return ms;
}

struct FullScan {
    double ms = 0;
    MediaFolder folder;
    CachedMediaFolderStructure structure;
    // With the pieces written ahead: when the walk ended, when the last
    // subfolders were converted (the writes going on), and how many pieces
    // were written ahead.
    double walkedMs = 0;
    double convertedMs = 0;
    qsizetype piecesAhead = 0;
};

// The walk and the trees: the folder as the page shows it, nothing saved.
// `ahead`, when given, follows the walk.
MediaFolder scannedFolder(const QString &root, const QUuid &id,
                          const std::shared_ptr<StructurePiecesAhead> &ahead = nullptr)
{
    ChunkedScanRequest request;
    request.directory = root;
    request.root = root;
    if (ahead)
        request.onTopSubfolder = [ahead](qsizetype index, qsizetype count, const MediaSubfolder &subfolder) {
            ahead->topSubfolderWalked(index, count, subfolder);
        };
    ScanResult tree = QCoro::waitFor(scanDirectoryChunked(request));
    MediaFolder folder;
    folder.id = id;
    folder.resolvedURL = root;
    folder.subfolders = std::move(tree.subfolders);
    folder.files = std::move(tree.files);
    // As the folder's scan commits it: the walk counted its subfolders.
    folder.updateCachedCountsFromSubfolders();
    return folder;
}

// Phase 2's disk work: the tree on a worker, its stored form, the file.
// Every round saves as the first scan of a folder does: nothing stored yet.
// `piecesAhead`: as Phase 2 saves a local folder, the pieces written while
// the walk runs (else the whole save after the walk, as before).
// `fresh`: the storage holds nothing of the folder (a first scan's, as the
// scan process finds it), so there is nothing of it to delete first.
FullScan fullScan(const QString &root, MediaFolderStructureStorageManager &store, const QUuid &id,
                  bool piecesAhead = true, bool fresh = false)
{
    if (!fresh) {
        store.deleteStructure(id);
        store.waitForPendingWrites();
    }
    QElapsedTimer timer;
    timer.start();
    FullScan scan;
    std::shared_ptr<StructurePiecesAhead> ahead;
    if (piecesAhead)
        ahead = std::make_shared<StructurePiecesAhead>(store.structureFilePath(id), root, [](const MediaSubfolder &subfolder) {
            return makeCachedSubfolder(subfolder, {});
        });
    scan.folder = scannedFolder(root, id, ahead);
    scan.walkedMs = double(timer.nsecsElapsed()) / 1e6;
    if (ahead) {
        // What the registry's conversion does with them (convertToCacheStatic).
        ahead->walkEnded();
        scan.convertedMs = double(timer.nsecsElapsed()) / 1e6;
        CachedMediaFolderStructure early;
        early.subfolders = ahead->converted();
        scan.structure = makeCachedStructure(scan.folder, {}, QDateTime::currentDateTimeUtc(), &early);
    } else {
        scan.structure = makeCachedStructure(scan.folder, {}, QDateTime::currentDateTimeUtc());
    }
    store.save(id, scan.structure, ahead);
    store.waitForPendingWrites();
    scan.ms = double(timer.nsecsElapsed()) / 1e6;
    if (ahead)
        scan.piecesAhead = ahead->finish().pieces.names.size(); // as the save found them
    return scan;
}

double treesOnly(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    // Kept past the timer: freeing the trees is not part of the scan (the
    // registry keeps them), and the plain walk frees nothing of the kind.
    const MediaFolder folder = scannedFolder(root, QUuid());
    return double(timer.nsecsElapsed()) / 1e6;
}

void setModifiedNow(const QString &path)
{
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
}

// 1% of the entries changed: the stills of a few rolls rewritten (new
// dates), their folders and those above them dated now, as a copy would.
void changeOnePercent(const QString &root)
{
    qint64 changed = 0;
    const QStringList cards = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &card : cards) {
        const QString roll = root + u'/' + card + QStringLiteral("/DCIM/100CANON");
        const QStringList files = QDir(roll).entryList(QDir::Files, QDir::Name);
        for (const QString &file : files) {
            setModifiedNow(roll + u'/' + file);
            if (++changed >= kEntries / 100)
                break;
        }
        setModifiedNow(roll);
        setModifiedNow(root + u'/' + card + QStringLiteral("/DCIM"));
        setModifiedNow(root + u'/' + card);
        if (changed >= kEntries / 100)
            break;
    }
    setModifiedNow(root);
    settleDisk(root);
}

// The folders and files of a tree, each counted once.
qint64 entriesIn(const QList<MediaSubfolder> &subfolders)
{
    qint64 count = subfolders.size();
    for (const MediaSubfolder &subfolder : subfolders)
        count += subfolder.files.size() + entriesIn(subfolder.subfolders);
    return count;
}

// Bytes the allocator has handed out and not taken back.
qint64 heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The lines a tool prints for the tree: the entries it reports. Not timed
// (reading its output would slow it down).
qint64 entriesPrinted(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    qint64 lines = 0;
    while (process.waitForReadyRead(-1))
        lines += process.readAllStandardOutput().count('\n');
    process.waitForFinished(-1);
    return lines + process.readAllStandardOutput().count('\n');
}

// What the disk takes for a structure's text written plainly: the bytes,
// made already, written to one new file, its write-back started every 8 MB
// (as the atomic writer starts it), and synced.
double rawWriteMs(const QString &path, const QByteArray &bytes)
{
    const QByteArray encoded = QFile::encodeName(path);
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (qsizetype at = 0; fd >= 0 && at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + at, size_t(std::min<qsizetype>(bytes.size() - at, 8 << 20)));
        if (put <= 0)
            break;
        at += put;
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ::unlink(encoded.constData());
    return ms;
}

// The plain walk runs on as many threads as the scan walks on.
const int kWalkThreads = folderWalkThreads();

double plainWalkMs(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    bench::plainWalk(root, kWalkThreads);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The scan as a process of its own, as a user's first scan of a folder runs
// it: the process starts, the folder is walked with its structure written
// beside the walk, saved and synced, and the process ends. It ends without
// freeing the trees (the application keeps them; the kernel still unmaps
// them, inside the time measured). `--scan-process ROOT DATA`.
int scanAsProcess(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromLocal8Bit(argv[2])));
    if (qEnvironmentVariableIsSet("RC_BENCH_TREES_ONLY")) {
        // The walk and its trees alone, nothing written: what the save
        // beside the walk adds is the difference.
        const MediaFolder folder = scannedFolder(QString::fromLocal8Bit(argv[1]), QUuid::createUuid());
        ::_exit(folder.cachedTotalFileCount >= 0 ? 0 : 1);
    }
    MediaFolderStructureStorageManager store;
    FullScan scan = fullScan(QString::fromLocal8Bit(argv[1]), store, QUuid::createUuid(), true, true);
    if (qEnvironmentVariableIsSet("RC_BENCH_PHASES"))
        std::fprintf(stderr, "walked %.1f converted %.1f saved %.1f ms\n", scan.walkedMs, scan.convertedMs, scan.ms);
    std::fflush(stdout);
    ::_exit(scan.folder.cachedTotalFileCount >= 0 ? 0 : 1);
}

// What the processes over the tree spent beside their wall time, per round.
struct ProcessCosts {
    std::vector<double> userMs, systemMs, minorFaults;

    void add(const ChildCosts &one)
    {
        userMs.push_back(one.userMs);
        systemMs.push_back(one.systemMs);
        minorFaults.push_back(one.minorFaults);
    }
};

// The plain walk as a process of its own over `root`, on as many threads as
// the scan walks on.
double plainWalkProcessMs(const QString &root, ProcessCosts *costs = nullptr)
{
    ChildCosts one;
    const double ms = millisecondsOf(QStringLiteral(RC_PLAIN_WALK_PATH), {root, QString::number(kWalkThreads)}, &one);
    if (costs)
        costs->add(one);
    return ms;
}

// Runs this program as the scan's own process over `root`, its storage in
// `data` (emptied first, as a first scan finds it).
double scanProcessMs(const QString &root, const QString &data, ProcessCosts *costs = nullptr)
{
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    ChildCosts one;
    const double ms = millisecondsOf(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--scan-process"), root, data}, &one);
    if (costs)
        costs->add(one);
    return ms;
}

// One full scan with its save in this fresh process: the resident
// high-water mark above the process before it, beside what stays resident
// while the scanned tree and its stored form are kept (as the registry and
// the structure store keep them).
int measureMemory(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 1;
    const QString root = QString::fromLocal8Bit(argv[1]);
    qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromLocal8Bit(argv[2])));
    const qint64 entries = QByteArray(argv[3]).toLongLong();
    MediaFolderStructureStorageManager store;
    const QUuid id = QUuid::createUuid();
    {
        // Libraries, locale and collator loaded, the pool started: not the scan's.
        QTemporaryDir warm;
        QDir().mkpath(warm.path() + QStringLiteral("/a"));
        QFile(warm.path() + QStringLiteral("/a/x.mov")).open(QIODevice::WriteOnly);
        fullScan(warm.path(), store, QUuid::createUuid());
        store.deleteAll();
        store.waitForPendingWrites();
    }
    ::malloc_trim(0);
    bench::resetPeakMemory();
    const qint64 beforeKb = bench::statusKb("VmRSS");
    const qint64 beforeHeap = heapInUse();
    FullScan scan = fullScan(root, store, id);
    const qint64 peakKb = bench::statusKb("VmHWM");
    // What stays allocated while the tree and its stored form are kept is
    // what the trees need; the peak above it is the scan's passing work.
    const qint64 keptBytes = heapInUse() - beforeHeap;
    const double peakBytes = double(peakKb - beforeKb) * 1024.0;
    const auto perEntry = [entries](double bytes) { return bytes / double(std::max<qint64>(entries, 1)); };
    std::printf("peak memory of one full scan (fresh process): VmHWM %lld MB, %.0f MB above the process before "
                "= %.0f bytes per entry; the trees kept afterwards (folder and stored form): %.0f MB = %.0f bytes "
                "per entry; peak/trees %.2f\n",
                static_cast<long long>(peakKb / 1024), peakBytes / 1048576.0, perEntry(peakBytes),
                double(keptBytes) / 1048576.0, perEntry(double(keptBytes)), peakBytes / double(std::max<qint64>(keptBytes, 1)));
    return scan.folder.cachedTotalFileCount > 0 ? 0 : 1;
}

} // namespace

int prepareAndRun(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--scan-process") == 0) {
        argv[1] = argv[0];
        return scanAsProcess(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_folderscan_XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    std::printf("generating %lld entries...\n", static_cast<long long>(kEntries));
    const QString root = generateTree(dir.path());
    std::printf("tree: %lld entries under %s\n", static_cast<long long>(g_created), qPrintable(root));

    MediaFolderStructureStorageManager store;
    const QUuid id = QUuid::createUuid();
    const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
    const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    const QStringList findArguments{root, QStringLiteral("-printf"), QStringLiteral("%s %T@\n")};
    const QStringList fdArguments{QStringLiteral("-uu"), QStringLiteral("."), root};

    const QString processData = dir.path() + QStringLiteral("/process");
    const QString emptyFolder = dir.path() + QStringLiteral("/Empty");
    QDir().mkpath(emptyFolder);
    // Warm-up: every walk once, so that all find the metadata cached.
    FullScan scan = fullScan(root, store, id);
    std::printf("tree built: %lld media files in %lld folders at the top\n",
                static_cast<long long>(scan.folder.cachedTotalFileCount),
                static_cast<long long>(scan.folder.subfolders.size()));
    {
        // What each one reads, so that the ratios read honestly.
        ChunkedScanRequest request;
        request.directory = root;
        request.root = root;
        const ScanResult tree = QCoro::waitFor(scanDirectoryChunked(request));
        const bench::PlainWalkCounts walked = bench::plainWalk(root, kWalkThreads);
        // The scan stats every folder and media file it lists (no folder of
        // this tree is left out by the rules): what its tree holds.
        const qint64 scanStatted = entriesIn(tree.subfolders) + tree.files.size();
        std::printf("entries: the scan counts %lld (hidden names skipped unread) and stats %lld (folders and media "
                    "files, as its tree holds them) on %d threads; the plain walk lists %lld and stats %lld on %d",
                    static_cast<long long>(request.counter->count()), static_cast<long long>(scanStatted),
                    folderWalkThreads(), static_cast<long long>(walked.listed),
                    static_cast<long long>(walked.statted), kWalkThreads);
        if (!find.isEmpty())
            std::printf("; find lstats %lld", static_cast<long long>(entriesPrinted(find, findArguments)));
        if (!fd.isEmpty())
            std::printf("; fdfind reads %lld on one thread per core (%d)",
                        static_cast<long long>(entriesPrinted(fd, fdArguments)), QThread::idealThreadCount());
        std::printf("\n");
        // The scan's own process once too (its libraries read, its folder
        // made), and the process over an empty folder.
        (void)scanProcessMs(root, processData);
        (void)scanProcessMs(emptyFolder, processData);
        (void)plainWalkProcessMs(root);
    }
    QByteArray structureText;
    {
        // Where a full scan's time goes (one warm round).
        QElapsedTimer timer;
        timer.start();
        const MediaFolder folder = scannedFolder(root, id);
        const double walked = double(timer.nsecsElapsed()) / 1e6;
        const CachedMediaFolderStructure structure = makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc());
        const double converted = double(timer.nsecsElapsed()) / 1e6;
        QByteArray bytes;
        {
            json::StreamWriter writer(bytes);
            structure.writeJson(writer);
        }
        const double encoded = double(timer.nsecsElapsed()) / 1e6;
        store.deleteStructure(id);
        store.waitForPendingWrites();
        const double cleared = double(timer.nsecsElapsed()) / 1e6;
        store.save(id, structure);
        store.waitForPendingWrites();
        const double saved = double(timer.nsecsElapsed()) / 1e6;
        store.save(id, structure);
        store.waitForPendingWrites();
        const double savedAgain = double(timer.nsecsElapsed()) / 1e6;
        (void)structurefiles::writeWholeStructure(dir.path() + QStringLiteral("/whole.json"), structure);
        const double whole = double(timer.nsecsElapsed()) / 1e6;
        QFile::remove(dir.path() + QStringLiteral("/whole.json"));

        std::printf("phases: walk and tree %.0f ms, stored form %.0f ms, JSON on one thread %.0f ms (%lld MB); "
                    "store save of a new folder (in pieces: encode, hash, write, sync) %.0f ms, the same again "
                    "(nothing changed) %.0f ms, as one file %.0f ms\n",
                    walked, converted - walked, encoded - converted, static_cast<long long>(bytes.size() >> 20),
                    saved - cleared, savedAgain - saved, whole - savedAgain);
        structureText = bytes;
    }

    if (qEnvironmentVariableIsSet("RC_BENCH_PROFILE")) {
        // For a profiler: the walk and the trees, the full scan ("full";
        // RC_BENCH_PROFILE_FORM=after: saved after the walk), the plain walk
        // ("plain"), or ("rescan") the merged rescan of 1% changed, again
        // and again.
        if (qgetenv("RC_BENCH_PROFILE") == "full") {
            // As Phase 2 scans a local folder (saved after the walk, as a
            // network folder is, with RC_BENCH_PROFILE_FORM=after).
            for (int i = 0; i < 8; ++i) {
                const FullScan one = fullScan(root, store, id, qgetenv("RC_BENCH_PROFILE_FORM") != "after");
                std::printf("full scan: %.0f ms (walked %.0f ms, converted %.0f ms, %lld pieces ahead)\n", one.ms,
                            one.walkedMs, one.convertedMs, static_cast<long long>(one.piecesAhead));
            }
            return 0;
        }
        if (qgetenv("RC_BENCH_PROFILE") == "plain") {
            // The anchor alone, to set its profile beside the scan's.
            for (int i = 0; i < std::max(5, qEnvironmentVariableIntValue("RC_BENCH_PROFILE_ROUNDS")); ++i)
                std::printf("plain walk: %.0f ms\n", plainWalkMs(root));
            return 0;
        }
        if (qgetenv("RC_BENCH_PROFILE") != "rescan") {
            // RC_BENCH_PROFILE_ROUNDS: more rounds, so that the walk outweighs making the tree.
            const int rounds = std::max(5, qEnvironmentVariableIntValue("RC_BENCH_PROFILE_ROUNDS"));
            for (int i = 0; i < rounds; ++i)
                std::printf("walk and trees: %.0f ms\n", treesOnly(root));
            return 0;
        }
        ::sleep(1);
        changeOnePercent(root);
        for (int i = 0; i < 8; ++i) {
            QElapsedTimer timer;
            timer.start();
            const ScanResult changed = incrementalScanSideBySide(root, root, scan.structure.lastScanDate);
            const double walked = double(timer.nsecsElapsed()) / 1e6;
            ScanResult merged = mergeRescanIntoCachedTree(scan.structure, changed);
            std::printf("rescan: walk %.0f ms, merged %.0f ms\n", walked, double(timer.nsecsElapsed()) / 1e6);
        }
        return 0;
    }
    const int kRounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    std::printf("load average before the rounds: %s\n", qPrintable(loadAverage()));
    std::vector<double> ours, trees, walks, finds, fds, raws, savedAfter, walkedAhead, convertedAhead;
    std::vector<double> piecesAheadCounts, processes, emptyProcesses, plainProcesses, emptyPlainProcesses;
    ProcessCosts processCosts, plainProcessCosts;
    const QString rawPath = dir.path() + QStringLiteral("/raw.json");
    constexpr int kKinds = 11;
    for (int round = 0; round < kRounds; ++round) {
        // Each goes first in turn, so none always finds the caches as
        // another left them.
        for (int k = 0; k < kKinds; ++k) {
            switch ((round + k) % kKinds) {
            case 10:
                emptyPlainProcesses.push_back(plainWalkProcessMs(emptyFolder));
                break;
            case 9:
                plainProcesses.push_back(plainWalkProcessMs(root, &plainProcessCosts));
                break;
            case 8:
                emptyProcesses.push_back(scanProcessMs(emptyFolder, processData));
                break;
            case 7:
                processes.push_back(scanProcessMs(root, processData, &processCosts));
                break;
            case 6:
                savedAfter.push_back(fullScan(root, store, id, false).ms);
                break;
            case 5:
                raws.push_back(rawWriteMs(rawPath, structureText));
                break;
            case 0:
                scan = fullScan(root, store, id);
                ours.push_back(scan.ms);
                walkedAhead.push_back(scan.walkedMs);
                convertedAhead.push_back(scan.convertedMs);
                piecesAheadCounts.push_back(double(scan.piecesAhead));
                break;
            case 1:
                if (!find.isEmpty())
                    finds.push_back(millisecondsOf(find, findArguments));
                break;
            case 2:
                if (!fd.isEmpty())
                    fds.push_back(millisecondsOf(fd, fdArguments));
                break;
            case 3:
                trees.push_back(treesOnly(root));
                break;
            case 4:
                walks.push_back(plainWalkMs(root));
                break;
            }
        }
    }
    std::printf("load average after the rounds: %s\n", qPrintable(loadAverage()));
    const double full = median(ours);
    const double walk = median(walks);
    const double tree = median(trees);
    std::printf("call against call, in this process (median of %d):\n", kRounds);
    std::printf("full scan (tree built, structure saved): %.1f ms\n", full);
    std::printf("plain getdents64 + statx walk, %d threads as the scan's walk: %.1f ms -> scan/walk = %.2f (target "
                "<= 1.5), walk and trees/walk = %.2f (target <= 1.2)\n",
                kWalkThreads, walk, full / walk, tree / walk);
    printRoundRatios("scan/walk", ours, walks);
    std::printf("  with its pieces written during the walk: the tree ready (walked, sorted, counted: what the scan "
                "commits) at %.1f ms, converted at %.1f ms, %.0f pieces written ahead; the same scan saved after the "
                "walk (as before, alternating): %.1f ms -> /walk = %.2f, written ahead/after = %.2f\n",
                median(walkedAhead), median(convertedAhead), median(piecesAheadCounts), median(savedAfter),
                median(savedAfter) / walk, full / median(savedAfter));
    printRoundRatios("scan/walk (saved after the walk)", savedAfter, walks);
    std::vector<double> tails;
    for (size_t i = 0; i < ours.size(); ++i)
        tails.push_back(ours[i] - walkedAhead[i]);
    std::printf("  of the full scan, past the walk and trees: %.1f ms, past its own tree: %.1f ms; the structure's "
                "%lld MB, made already, written to one file and synced: %.1f ms\n",
                full - tree, median(tails), static_cast<long long>(structureText.size() >> 20), median(raws));
    std::printf("walk and trees alone (nothing saved): %.1f ms -> /walk = %.2f\n", tree, tree / walk);
    printRoundRatios("trees/walk", trees, walks);

    const double process = median(processes);
    std::printf("process against process (median of %d):\n", kRounds);
    std::printf("the scan as a process (started, scanned, saved, ended): %.1f ms; over an empty folder %.1f ms\n",
                process, median(emptyProcesses));
    std::printf("the plain walk as a process of its own (%d threads): %.1f ms; over an empty folder %.1f ms -> scan "
                "process/plain walk process = %.2f (target <= 1.3)\n",
                kWalkThreads, median(plainProcesses), median(emptyPlainProcesses), process / median(plainProcesses));
    printRoundRatios("scan process/plain walk process", processes, plainProcesses);
    std::printf("  CPU of all threads, user + kernel: scan process %.0f + %.0f ms, %.0f minor faults; plain walk "
                "process %.0f + %.0f ms, %.0f minor faults\n",
                median(processCosts.userMs), median(processCosts.systemMs), median(processCosts.minorFaults),
                median(plainProcessCosts.userMs), median(plainProcessCosts.systemMs),
                median(plainProcessCosts.minorFaults));
    if (!fds.empty())
        std::printf("fdfind -uu .: %.1f ms -> scan process/fdfind = %.2f (target <= 0.6)\n", median(fds),
                    process / median(fds));
    else
        std::printf("fdfind is not installed (apt-get install fd-find): no comparison\n");
    printRoundRatios("scan process/fdfind", processes, fds);
    if (!finds.empty())
        std::printf("find -printf '%%s %%T@': %.1f ms -> scan process/find = %.2f\n", median(finds),
                    process / median(finds));
    else
        std::printf("find is not installed: no comparison\n");
    printRoundRatios("scan process/find", processes, finds);

    // Peak memory in a fresh process of its own.
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), root, dir.path() + QStringLiteral("/memory"), QString::number(g_created)});
        child.waitForFinished(-1);
    }

    // The incremental rescan: 1% changed since the stored structure. Before
    // each round the store holds that stored structure again (as after the
    // last full scan), so every round saves the same change.
    const CachedMediaFolderStructure stored = scan.structure;
    const MediaFolder storedFolder = scan.folder;
    ::sleep(1); // the changes must be dated after the stored scan
    changeOnePercent(root);
    std::vector<double> rescans, rescansSaved, savedWhole, fullAfter;
    const QUuid otherId = QUuid::createUuid();
    // One rescan and its save; `againstStored`: the stored form made as the
    // registry makes it, against the structure stored before (else the
    // whole tree converted, as before that). Gives the times to the merged
    // tree and to the saved structure.
    const auto rescanAndSave = [&](bool againstStored) {
        store.save(id, stored);
        store.waitForPendingWrites();
        QElapsedTimer timer;
        timer.start();
        const ScanResult changed = incrementalScanSideBySide(root, root, stored.lastScanDate);
        ScanResult merged = mergeRescanIntoCachedTree(stored, changed);
        MediaFolder folder = storedFolder;
        folder.subfolders = std::move(merged.subfolders);
        folder.files = std::move(merged.files);
        folder.recalculateCachedCounts();
        const double mergedMs = double(timer.nsecsElapsed()) / 1e6;
        store.save(id, makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc(),
                                           againstStored ? &stored : nullptr));
        store.waitForPendingWrites();
        return std::pair(mergedMs, double(timer.nsecsElapsed()) / 1e6);
    };
    for (int round = 0; round < kRounds; ++round) {
        const bool fullFirst = round % 2 == 0;
        if (fullFirst)
            fullAfter.push_back(fullScan(root, store, otherId).ms);
        for (int k = 0; k < 2; ++k) {
            if ((round + k) % 2 == 0) {
                const auto [mergedMs, savedMs] = rescanAndSave(true);
                rescans.push_back(mergedMs);
                rescansSaved.push_back(savedMs);
            } else {
                savedWhole.push_back(rescanAndSave(false).second);
            }
        }
        if (!fullFirst)
            fullAfter.push_back(fullScan(root, store, otherId).ms);
    }
    const double fullThen = median(fullAfter);
    std::printf("incremental rescan of 1%% changed, merged: %.1f ms = %.2f of the full scan (%.1f ms, alternating); "
                "with the structure saved: %.1f ms = %.2f (target < 0.20); saved with the whole tree converted "
                "again: %.1f ms = %.2f\n",
                median(rescans), median(rescans) / fullThen, fullThen, median(rescansSaved),
                median(rescansSaved) / fullThen, median(savedWhole), median(savedWhole) / fullThen);
    if (!savedAfter.empty())
        std::printf("  the same rescan with the structure saved / the full scan saved after the walk (as before, "
                    "%.1f ms): %.2f\n",
                    median(savedAfter), median(rescansSaved) / median(savedAfter));
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}

int main(int argc, char **argv)
{
    return bench::dispatchMeasurement(argc, argv, measureMemory, prepareAndRun);
}
