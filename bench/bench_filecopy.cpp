// Copying media files the way a user compares it with the tools they know,
// in one run, alternating rounds, medians, as ratios:
//
//  - the library transfer (backup mode, whole job: its copy into a temporary
//    name, writeback, fsync, checked close, rename and folder sync, the next
//    file copied while the last one syncs, its progress poller) against `cp`
//    of the same files followed by an fsync of each copy (`sync FILE...`), the
//    same durability as ours; on one disk, and across two file systems (the
//    destination on a loop-mounted ext4 image when run as root);
//  - one large file: ours against `dd bs=8M conv=fsync`, buffered as our copy
//    is, and durable when it exits as ours is.
//
// Also prints `cp` alone (its data may still sit in the page cache when it
// exits), the load average before and after, and the shortest interval
// between two published progress reports.
//
//   bench_filecopy <scratch folder> [rounds=3] [files=10] [MB=200] [large MB=1000]
// The scratch folder is made and removed again, the image unmounted and
// deleted; it needs about files x MB x 3 + large MB x 2 free.

#include "BenchFigures.h"
#include "fileops/FileTransferService.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace rc;

namespace {

using rc::bench::median;
using rc::bench::loadAverage;

bool writeData(const QString &path, qint64 bytes)
{
    QByteArray block(8 << 20, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(block.data());
    QRandomGenerator generator(quint32(qHash(path)));
    for (qsizetype i = 0; i < block.size() / 4; ++i)
        words[i] = generator.generate();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 written = 0; written < bytes; written += block.size()) {
        block[0] = char(written >> 23); // no two blocks alike
        if (file.write(block.constData(), qMin<qint64>(block.size(), bytes - written)) < 0)
            return false;
    }
    return true;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A second file system for the cross-volume rounds: a sparse ext4 image,
// loop-mounted below the scratch folder; unmounted and deleted at the end.
class LoopVolume
{
public:
    bool make(const QString &root, qint64 bytes)
    {
        if (::geteuid() != 0)
            return false;
        m_image = root + "/volume.img";
        m_mount = root + "/volume";
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(bytes))
            return false;
        image.close();
        QDir().mkpath(m_mount);
        if (!run("mkfs.ext4", {"-q", "-F", m_image}) || !run("mount", {"-o", "loop", m_image, m_mount}))
            return false;
        m_mounted = true;
        return true;
    }
    QString path() const { return m_mount; }
    ~LoopVolume()
    {
        if (m_mounted)
            run("umount", {m_mount});
        if (!m_image.isEmpty())
            QFile::remove(m_image);
    }

private:
    QString m_image, m_mount;
    bool m_mounted = false;
};

struct Figures {
    QList<double> ours, anchor, anchorAlone;
};

// Our throughput over the anchor's, round by round (the anchor's time over
// ours), the median of those: a drift of the machine's speed between rounds
// cancels in each pair.
double pairRatio(const Figures &f)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(f.ours.size(), f.anchor.size()); ++i)
        ratios.append(f.anchor[i] / f.ours[i]);
    return median(ratios);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_filecopy <scratch folder> [rounds] [files] [MB] [large MB]\n");
        return 2;
    }
    const QString root = QDir(args[1]).absolutePath();
    const int rounds = args.value(2, "3").toInt();
    const int fileCount = args.value(3, "10").toInt();
    const qint64 bytes = args.value(4, "200").toLongLong() * 1000 * 1000;
    const qint64 largeBytes = args.value(5, "1000").toLongLong() * 1000 * 1000;
    const QString source = root + "/source";
    QDir().mkpath(source);
    // The transfer logs a line per file on standard output; the figures go
    // to a copy of it, the log lines nowhere.
    FILE *figures = ::fdopen(::dup(STDOUT_FILENO), "w");
    if (!figures || !std::freopen("/dev/null", "w", stdout))
        return 1;
    std::fprintf(figures, "load average before: %s\n", qPrintable(loadAverage()));

    int status = 0;
    {
        QList<TransferFileItem> items;
        QStringList sourcePaths;
        const auto item = [](const QString &path, qint64 size) {
            FCPMediaFile file;
            file.id = QUuid::createUuid();
            file.url = path;
            file.name = QFileInfo(path).fileName();
            file.sizeBytes = size;
            return TransferFileItem::assigned(file);
        };
        for (int i = 0; i < fileCount; ++i) {
            const QString path = QStringLiteral("%1/clip_%2.mov").arg(source).arg(i, 2, 10, QChar('0'));
            if (!writeData(path, bytes))
                return 1;
            sourcePaths.append(path);
            items.append(item(path, bytes));
        }
        const QString large = source + "/large.mov";
        if (!writeData(large, largeBytes))
            return 1;
        run("sync", {});

        LoopVolume volume;
        const bool haveVolume = volume.make(root, qint64(double(fileCount * bytes + largeBytes) * 1.15) + (64 << 20));

        P2RestartProfiler profiler;
        FCPLibraryStorageManager store(Clock::system(), profiler);
        FileTransferService service(store, Clock::system());
        qint64 shortestGapMs = -1;
        const auto ours = [&](const QList<TransferFileItem> &files, const QString &destination) -> double {
            QDir().mkpath(destination);
            QElapsedTimer gapTimer;
            gapTimer.start();
            QList<qint64> times;
            FileJobControl job;
            job.onProgress = [&](const FileJobProgress &) { times.append(gapTimer.elapsed()); };
            QElapsedTimer timer;
            timer.start();
            const auto result =
                QCoro::waitFor(service.transferFiles(files, destination, TransferMode::backup, {}, {}, job));
            const double seconds = timer.nsecsElapsed() / 1e9;
            // The job's final report (its completion) goes out at once; the
            // limit holds between the reports while it runs.
            for (qsizetype i = 1; i + 1 < times.size(); ++i)
                if (shortestGapMs < 0 || times[i] - times[i - 1] < shortestGapMs)
                    shortestGapMs = times[i] - times[i - 1];
            if (result.count(FileJobOutcome::succeeded) != result.items.size())
                return -1;
            return seconds;
        };
        // cp, then an fsync of each copy: `sync FILE...` fsyncs every file named.
        const auto cpSynced = [&](const QStringList &files, const QString &destination, double *alone) -> double {
            QDir().mkpath(destination);
            QElapsedTimer timer;
            timer.start();
            if (!run("cp", QStringList(files) << destination))
                return -1;
            *alone = timer.nsecsElapsed() / 1e9;
            QStringList copies;
            for (const QString &file : files)
                copies.append(destination + "/" + QFileInfo(file).fileName());
            if (!run("sync", copies))
                return -1;
            return timer.nsecsElapsed() / 1e9;
        };
        const auto ddSynced = [&](const QString &file, const QString &destination) -> double {
            QDir().mkpath(destination);
            QElapsedTimer timer;
            timer.start();
            if (!run("dd", {"if=" + file, "of=" + destination + "/" + QFileInfo(file).fileName(), "bs=8M",
                            "conv=fsync", "status=none"}))
                return -1;
            return timer.nsecsElapsed() / 1e9;
        };

        // One scenario: ours and the anchor in turn, the first one alternating.
        const auto measure = [&](const std::function<double()> &oursTurn, const std::function<double(double *)> &anchorTurn,
                                 const QString &destinationRoot) -> std::optional<Figures> {
            Figures figures;
            for (int round = 0; round < rounds; ++round) {
                for (int turn = 0; turn < 2; ++turn) {
                    const bool oursNow = (turn == 0) == (round % 2 == 0);
                    double alone = 0;
                    const double seconds = oursNow ? oursTurn() : anchorTurn(&alone);
                    QDir(destinationRoot + "/ours").removeRecursively();
                    QDir(destinationRoot + "/anchor").removeRecursively();
                    run("sync", {});
                    if (seconds < 0)
                        return std::nullopt;
                    (oursNow ? figures.ours : figures.anchor).append(seconds);
                    if (!oursNow)
                        figures.anchorAlone.append(alone);
                }
            }
            return figures;
        };

        const double megabytes = double(bytes) * fileCount / 1e6;
        const auto printFiles = [&](const char *title, const Figures &f) {
            std::fprintf(figures, "%s: %d files x %lld MB, %d rounds (medians)\n", title, fileCount, qlonglong(bytes / 1000000),
                        rounds);
            std::fprintf(figures, "  ours          %.2f s  %.0f MB/s\n", median(f.ours), megabytes / median(f.ours));
            std::fprintf(figures, "  cp + fsync    %.2f s  %.0f MB/s   ours/(cp + fsync) throughput, pair by pair %.2f\n",
                        median(f.anchor), megabytes / median(f.anchor), pairRatio(f));
            std::fprintf(figures, "  cp alone      %.2f s  %.0f MB/s   ours/cp throughput %.2f\n", median(f.anchorAlone),
                        megabytes / median(f.anchorAlone), median(f.anchorAlone) / median(f.ours));
        };

        const QString here = root + "/copies";
        const auto sameDisk = measure([&] { return ours(items, here + "/ours"); },
                                      [&](double *alone) { return cpSynced(sourcePaths, here + "/anchor", alone); }, here);
        if (!sameDisk) {
            std::fprintf(stderr, "a copy failed (one disk)\n");
            status = 1;
        } else {
            printFiles("one disk", *sameDisk);
        }
        if (haveVolume && status == 0) {
            const QString there = volume.path() + "/copies";
            const auto across = measure([&] { return ours(items, there + "/ours"); },
                                        [&](double *alone) { return cpSynced(sourcePaths, there + "/anchor", alone); },
                                        there);
            if (!across) {
                std::fprintf(stderr, "a copy failed (two file systems)\n");
                status = 1;
            } else {
                printFiles("two file systems (destination on a loop-mounted ext4 image)", *across);
            }
        } else if (!haveVolume) {
            std::fprintf(figures, "two file systems: skipped (needs root for the loop-mounted image)\n");
        }
        if (status == 0) {
            const auto one = measure([&] { return ours({item(large, largeBytes)}, here + "/ours"); },
                                     [&](double *) { return ddSynced(large, here + "/anchor"); }, here);
            if (!one) {
                std::fprintf(stderr, "a copy failed (one large file)\n");
                status = 1;
            } else {
                const double mb = double(largeBytes) / 1e6;
                std::fprintf(figures, "one large file: %lld MB, %d rounds (medians)\n", qlonglong(largeBytes / 1000000), rounds);
                std::fprintf(figures, "  ours           %.2f s  %.0f MB/s\n", median(one->ours), mb / median(one->ours));
                std::fprintf(figures, "  dd conv=fsync  %.2f s  %.0f MB/s   ours/dd throughput, pair by pair %.2f\n",
                             median(one->anchor), mb / median(one->anchor), pairRatio(*one));
            }
        }
        std::fprintf(figures, "shortest interval between progress reports while copying: %lld ms\n", qlonglong(shortestGapMs));
    }
    QDir(root).removeRecursively();
    std::fprintf(figures, "load average after: %s\n", qPrintable(loadAverage()));
    std::fclose(figures);
    return status;
}
