// A full scan of a media folder of 500,000 entries (camera-card folders with
// their clips, stills, sidecars and the hidden files cameras and Macs leave)
// set beside the two anchor walks of the same tree, in one run, alternating,
// medians compared:
//   - `find DIR -printf '%s %T@\n'` (one lstat of every entry); target: the
//     scan takes at most find's time;
//   - `fdfind -uu . DIR` (the parallel walker, every entry); target: at most
//     0.5 times its time.
// "Full scan" is what Phase 2 pays: the tree built (sorted, counted), its
// stored form made and the structure file written. Then an incremental rescan
// after 1% of the entries changed, merged over the stored tree; target: under
// 20% of the full scan. Peak memory (VmHWM) is reported.
//
// On a shared machine the ratios of single rounds are reported too (best and
// median, each round's scan set beside the anchor runs of that same round),
// with the load average before and after. The first argument sets the number
// of rounds (default 9).
//
// Not part of the test suite: run by hand from build/default/bench.

#include "BenchProcess.h"

#include "mediafolders/CachedTreeMerge.h"
#include "mediafolders/ChunkedDirectoryScan.h"
#include "mediafolders/DirectoryScan.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "core/JsonStreamWriter.h"
#include "model/MediaFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rc;

namespace {

constexpr qint64 kEntries = 500000;

qint64 g_created = 0;

void makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.constData());
        std::exit(1);
    }
    ::close(fd);
    ++g_created;
}

void makeDir(const QByteArray &path)
{
    ::mkdir(path.constData(), 0755);
    ++g_created;
}

// One card: DCIM with stills (raw and JPEG pairs, AppleDouble twins), a video
// card's PRIVATE tree (clips, XML sidecars, thumbnails), the Mac's hidden
// files. About 2,000 entries.
void makeCard(const QByteArray &root, int card)
{
    const QByteArray base = root + "/Card_" + QByteArray::number(card).rightJustified(3, '0');
    makeDir(base);
    makeFile(base + "/.DS_Store");
    makeDir(base + "/DCIM");
    for (int roll = 0; roll < 4 && g_created < kEntries; ++roll) {
        const QByteArray dir = base + "/DCIM/" + QByteArray::number(100 + roll) + "CANON";
        makeDir(dir);
        for (int i = 0; i < 110 && g_created < kEntries - 3; ++i) {
            const QByteArray stem = dir + "/IMG_" + QByteArray::number(roll * 1000 + i).rightJustified(4, '0');
            makeFile(stem + ".CR3");
            makeFile(stem + ".JPG");
            makeFile(dir + "/._IMG_" + QByteArray::number(roll * 1000 + i).rightJustified(4, '0') + ".JPG");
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
        makeFile(m4 + "/CLIP/C" + n + ".MP4");
        makeFile(m4 + "/CLIP/C" + n + "M01.XML");
        makeFile(m4 + "/THMBNL/C" + n + "T01.JPG");
        makeFile(m4 + "/SUB/C" + n + "S03.MP4");
    }
    makeFile(m4 + "/MEDIAPRO.XML");
}

QString generateTree(const QString &parent)
{
    const QString root = parent + QStringLiteral("/Cards");
    const QByteArray encoded = QFile::encodeName(root);
    g_created = 0;
    makeDir(encoded);
    for (int card = 0; g_created < kEntries; ++card)
        makeCard(encoded, card);
    return root;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// Best (lowest) and median of the per-round ratios.
void printRoundRatios(const char *label, const std::vector<double> &ours, const std::vector<double> &theirs)
{
    if (theirs.size() != ours.size() || ours.empty())
        return;
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / theirs[i]);
    std::printf("  per round scan/%s: best %.2f, median %.2f, worst %.2f\n", label,
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
}

double millisecondsOf(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct FullScan {
    double ms = 0;
    MediaFolder folder;
    CachedMediaFolderStructure structure;
};

// The walk and the trees: the folder as the page shows it, nothing saved.
MediaFolder scannedFolder(const QString &root, const QUuid &id)
{
    ChunkedScanRequest request;
    request.directory = root;
    request.root = root;
    ScanResult tree = QCoro::waitFor(scanDirectoryChunked(request));
    MediaFolder folder;
    folder.id = id;
    folder.resolvedURL = root;
    folder.subfolders = std::move(tree.subfolders);
    folder.files = std::move(tree.files);
    folder.recalculateCachedCounts();
    return folder;
}

// Phase 2's disk work: the tree on a worker, its stored form, the file.
FullScan fullScan(const QString &root, MediaFolderStructureStorageManager &store, const QUuid &id)
{
    QElapsedTimer timer;
    timer.start();
    FullScan scan;
    scan.folder = scannedFolder(root, id);
    scan.structure = makeCachedStructure(scan.folder, {}, QDateTime::currentDateTimeUtc());
    store.save(id, scan.structure);
    store.waitForPendingWrites();
    scan.ms = double(timer.nsecsElapsed()) / 1e6;
    return scan;
}

double treesOnly(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    scannedFolder(root, QUuid());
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
}

} // namespace

int main(int argc, char **argv)
{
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

    // Warm-up: every walk once, so that all find the metadata cached.
    FullScan scan = fullScan(root, store, id);
    std::printf("tree built: %lld media files in %lld folders at the top\n",
                static_cast<long long>(scan.folder.cachedTotalFileCount),
                static_cast<long long>(scan.folder.subfolders.size()));
    if (!find.isEmpty())
        millisecondsOf(find, findArguments);
    if (!fd.isEmpty())
        millisecondsOf(fd, fdArguments);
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
        store.save(id, structure);
        store.waitForPendingWrites();
        const double saved = double(timer.nsecsElapsed()) / 1e6;
        std::printf("phases: walk and tree %.0f ms, stored form %.0f ms, JSON %.0f ms (%lld MB), "
                    "store save (encode, write, sync) %.0f ms\n",
                    walked, converted - walked, encoded - converted, static_cast<long long>(bytes.size() >> 20),
                    saved - encoded);
    }

    const int kRounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    std::printf("load average before the rounds: %s\n", qPrintable(loadAverage()));
    std::vector<double> ours, trees, finds, fds;
    bench::resetPeakMemory();
    const qint64 baseKb = bench::statusKb("VmRSS");
    for (int round = 0; round < kRounds; ++round) {
        // Each goes first in turn, so none always finds the caches as
        // another left them.
        for (int k = 0; k < 4; ++k) {
            switch ((round + k) % 4) {
            case 0: {
                scan = fullScan(root, store, id);
                ours.push_back(scan.ms);
                break;
            }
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
            }
        }
    }
    const qint64 peakKb = bench::statusKb("VmHWM");
    std::printf("load average after the rounds: %s\n", qPrintable(loadAverage()));
    const double full = median(ours);
    std::printf("full scan (tree built, structure saved): %.1f ms (median of %d)\n", full, kRounds);
    if (!finds.empty())
        std::printf("find -printf '%%s %%T@': %.1f ms -> scan/find = %.2f (target <= 1.0)\n", median(finds),
                    full / median(finds));
    else
        std::printf("find is not installed: no comparison\n");
    printRoundRatios("find", ours, finds);
    if (!fds.empty())
        std::printf("fdfind -uu .: %.1f ms -> scan/fdfind = %.2f (target <= 0.5)\n", median(fds), full / median(fds));
    else
        std::printf("fdfind is not installed: no comparison\n");
    printRoundRatios("fdfind", ours, fds);
    const double tree = median(trees);
    std::printf("walk and trees alone (nothing saved): %.1f ms", tree);
    if (!finds.empty())
        std::printf(" -> /find = %.2f", tree / median(finds));
    if (!fds.empty())
        std::printf(", /fdfind = %.2f", tree / median(fds));
    std::printf("\n");
    std::printf("peak memory: VmHWM %lld MB (%lld MB above the process before the rounds)\n",
                static_cast<long long>(peakKb / 1024), static_cast<long long>((peakKb - baseKb) / 1024));

    // The incremental rescan: 1% changed since the stored structure.
    const CachedMediaFolderStructure stored = scan.structure;
    ::sleep(1); // the changes must be dated after the stored scan
    changeOnePercent(root);
    std::vector<double> rescans, rescansSaved;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const ScanResult changed = incrementalScanWithFallback(root, root, stored.lastScanDate);
        ScanResult merged = mergeRescanIntoCachedTree(stored, changed);
        MediaFolder folder = scan.folder;
        folder.subfolders = std::move(merged.subfolders);
        folder.files = std::move(merged.files);
        folder.recalculateCachedCounts();
        rescans.push_back(double(timer.nsecsElapsed()) / 1e6);
        store.save(id, makeCachedStructure(folder, {}, QDateTime::currentDateTimeUtc()));
        store.waitForPendingWrites();
        rescansSaved.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("incremental rescan of 1%% changed, merged: %.1f ms = %.2f of the full scan (target < 0.20); "
                "with the structure saved again: %.1f ms = %.2f\n",
                median(rescans), median(rescans) / full, median(rescansSaved), median(rescansSaved) / full);
    return 0;
}
