// Page 3's external moves against the tools a user would pick instead, in one
// run, alternating rounds, medians, as ratios, with the load average:
//
//  - an external copy (backup mode, the whole job: temporary name, fsync,
//    checked close, rename, progress) of N files between two folders against
//    `cp` of the same files followed by an fsync of each copy (`sync FILE...`,
//    the same durability); `cp` alone is printed too;
//  - re-pointing the links after 1,000 moved files, linked from 10 stored
//    libraries of 20,000 links each (100 affected links per library): the
//    scan of every link off the main thread (a run that matches nothing), the
//    whole run with its 1,000 swaps, and the swaps against `ln -sfn` of the
//    same 1,000 links; the longest the main thread went without turning its
//    event loop meanwhile.
//
//   bench_page3moves <scratch folder> [rounds=3] [files=20] [MB=500]
// The scratch folder is made and removed again; it needs files x MB x 2 free.

#include "BenchFigures.h"
#include "fileops/ExternalToExternalTransferService.h"
#include "fileops/FileTransferService.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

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
        block[0] = char(written >> 23);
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

// The longest time the main thread's event loop went without a turn while
// `work` ran: a 1 ms timer's largest gap.
template<typename Work>
auto withLongestStall(Work work, double *longestMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    auto result = work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    *longestMs = double(longest) / 1e6;
    return result;
}

void copyRounds(FILE *out, const QString &root, int rounds, int fileCount, qint64 bytes)
{
    const QString source = root + "/source";
    QDir().mkpath(source);
    QList<ExternalTransferItem> items;
    QStringList paths;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QStringLiteral("%1/clip_%2.mov").arg(source).arg(i, 2, 10, QChar('0'));
        if (!writeData(path, bytes))
            return;
        ExternalSourceFile file;
        file.id = QUuid::createUuid();
        file.url = path;
        file.name = QFileInfo(path).fileName();
        file.sizeBytes = bytes;
        items.append(ExternalTransferItem::queued(file));
        paths.append(path);
    }
    run("sync", {});
    QList<double> ours, anchor, anchorAlone;
    const QString destination = root + "/destination";
    for (int round = 0; round < rounds; ++round) {
        for (int order = 0; order < 2; ++order) {
            QDir(destination).removeRecursively();
            QDir().mkpath(destination);
            run("sync", {});
            QElapsedTimer timer;
            timer.start();
            if ((round + order) % 2 == 0) {
                const auto result = QCoro::waitFor(ExternalToExternalTransferService::transfer(
                    items, destination, TransferMode::backup, {}, {}, FileJobControl{}));
                const double seconds = timer.nsecsElapsed() / 1e9;
                if (result.results.size() != fileCount ||
                    std::any_of(result.results.begin(), result.results.end(), [](const auto &r) { return !r.success; }))
                    std::fprintf(out, "copy round %d failed\n", round);
                ours.append(seconds);
            } else {
                if (!run("cp", QStringList(paths) << destination))
                    std::fprintf(out, "cp failed\n");
                anchorAlone.append(timer.nsecsElapsed() / 1e9);
                QStringList copies;
                for (const QString &path : paths)
                    copies.append(destination + "/" + QFileInfo(path).fileName());
                run("sync", copies);
                anchor.append(timer.nsecsElapsed() / 1e9);
            }
        }
    }
    QDir(destination).removeRecursively();
    QDir(source).removeRecursively();
    const double mb = double(fileCount) * double(bytes) / 1e6;
    std::fprintf(out, "external copy, %d files of %lld MB, %d rounds: ours %.2f s (%.0f MB/s), cp+sync %.2f s, cp alone %.2f s\n",
                 fileCount, bytes / 1000000, rounds, median(ours), mb / median(ours), median(anchor), median(anchorAlone));
    std::fprintf(out, "  throughput ratio ours / (cp+sync): %.2f (needs >= 0.9); ours / cp alone: %.2f\n",
                 median(anchor) / median(ours), median(anchorAlone) / median(ours));
}

void relinkRounds(FILE *out, const QString &root, int rounds)
{
    constexpr int kLibraries = 10, kLinks = 20000, kMoved = 1000;
    const QString oldFolder = root + "/old", newFolder = root + "/new";
    QDir().mkpath(oldFolder);
    QDir().mkpath(newFolder);
    FCPLibraryStorageManager::Records records;
    QList<QPair<QString, QString>> moves, nothing;
    QList<QPair<QString, QString>> links; // link, new target, for ln
    for (int m = 0; m < kMoved; ++m) {
        const QString name = QStringLiteral("moved_%1.mov").arg(m, 4, 10, QChar('0'));
        QFile(newFolder + "/" + name).open(QIODevice::WriteOnly);
        moves.append({oldFolder + "/" + name, newFolder + "/" + name});
        nothing.append({oldFolder + "/gone_" + name, newFolder + "/" + name});
    }
    for (int l = 0; l < kLibraries; ++l) {
        const QString bundle = QStringLiteral("%1/Lib%2.fcpbundle").arg(root).arg(l);
        const QString media = bundle + "/Day/Original Media";
        QDir().mkpath(media);
        // The other links' folder is there (a mounted drive), so each of
        // them costs the scan its calls to the disk.
        QDir().mkpath(QStringLiteral("%1/elsewhere/%2").arg(root).arg(l));
        QList<FCPMediaFile> files;
        files.reserve(kLinks);
        for (int i = 0; i < kLinks; ++i) {
            FCPMediaFile file;
            file.id = QUuid::createUuid();
            file.isSymlink = true;
            const int moved = l * (kMoved / kLibraries) + i;
            if (i < kMoved / kLibraries) {
                file.name = QFileInfo(moves[moved].first).fileName();
                file.url = media + "/" + file.name;
                file.symlinkTarget = moves[moved].first;
                QFile::link(moves[moved].first, file.url);
                links.append({file.url, moves[moved].second});
            } else {
                // Links the move does not touch, to files elsewhere.
                file.name = QStringLiteral("other_%1.mov").arg(i);
                file.url = media + "/" + file.name;
                file.symlinkTarget = QStringLiteral("%1/elsewhere/%2/%3").arg(root).arg(l).arg(file.name);
            }
            files.append(file);
        }
        StoredLibraryData record;
        record.info.url = bundle;
        record.symbolicLinkFiles = files;
        records.insert(bundle, record);
    }
    P2RestartProfiler profiler;
    FCPLibraryStorageManager store(Clock::system(), profiler);
    store.replaceAllLibraryData(records);
    FileTransferService service(store, Clock::system());

    const auto resetLinks = [&] {
        for (const auto &[link, target] : links) {
            QFile::remove(link);
            QFile::link(QString(target).replace(newFolder, oldFolder), link);
        }
    };
    QList<double> scan, whole, lnTimes, scanStall, wholeStall, idleStall;
    for (int round = 0; round < rounds; ++round) {
        for (int order = 0; order < 2; ++order) {
            resetLinks();
            if ((round + order) % 2 == 0) {
                double stall = 0;
                QElapsedTimer timer;
                timer.start();
                const auto none = withLongestStall(
                    [&] { return QCoro::waitFor(service.updateOtherLibrarySymlinks(nothing, {})); }, &stall);
                scan.append(timer.nsecsElapsed() / 1e9);
                scanStall.append(stall);
                // The same wait with nothing to do: what the machine's load
                // alone costs the main thread.
                withLongestStall(
                    [&] {
                        QEventLoop loop;
                        QTimer::singleShot(int(scan.last() * 1000) + 1, &loop, &QEventLoop::quit);
                        loop.exec();
                        return 0;
                    },
                    &stall);
                idleStall.append(stall);
                timer.restart();
                const auto all = withLongestStall(
                    [&] { return QCoro::waitFor(service.updateOtherLibrarySymlinks(moves, {})); }, &stall);
                whole.append(timer.nsecsElapsed() / 1e9);
                wholeStall.append(stall);
                if (none.updatedCount != 0 || all.updatedCount != kMoved)
                    std::fprintf(out, "relink round %d: %lld and %lld links turned\n", round, none.updatedCount,
                                 all.updatedCount);
            } else {
                QString script;
                for (const auto &[link, target] : links)
                    script += QStringLiteral("ln -sfn '%1' '%2'\n").arg(target, link);
                QElapsedTimer timer;
                timer.start();
                run("sh", {"-c", script});
                lnTimes.append(timer.nsecsElapsed() / 1e9);
            }
        }
    }
    const double swaps = std::max(0.0, median(whole) - median(scan));
    std::fprintf(out, "relink, %d libraries x %d links, %d moved, %d rounds: scan %.3f s (needs < 0.5), whole run %.3f s\n",
                 kLibraries, kLinks, kMoved, rounds, median(scan), median(whole));
    std::fprintf(out, "  swaps %.3f s vs ln -sfn %.3f s: ratio %.2f (needs <= 1.5)\n", swaps, median(lnTimes),
                 swaps / median(lnTimes));
    // Per round the longest gap; the median of those and the worst round.
    std::fprintf(out, "  main-thread gap (needs <= 16 ms), median and worst round: scan %.1f / %.1f ms, whole %.1f / %.1f ms, "
                      "the same wait idle %.1f / %.1f ms\n",
                 median(scanStall), *std::max_element(scanStall.begin(), scanStall.end()), median(wholeStall),
                 *std::max_element(wholeStall.begin(), wholeStall.end()), median(idleStall),
                 *std::max_element(idleStall.begin(), idleStall.end()));
    for (int l = 0; l < kLibraries; ++l)
        QDir(QStringLiteral("%1/Lib%2.fcpbundle").arg(root).arg(l)).removeRecursively();
    QDir(oldFolder).removeRecursively();
    QDir(newFolder).removeRecursively();
    QDir(root + "/elsewhere").removeRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_page3moves <scratch folder> [rounds] [files] [MB]\n");
        return 2;
    }
    const QString root = QDir(args[1]).absolutePath();
    const int rounds = args.value(2, "3").toInt();
    const int fileCount = args.value(3, "20").toInt();
    const qint64 bytes = args.value(4, "500").toLongLong() * 1000 * 1000;
    QDir().mkpath(root);
    // The services log a line per file and per refusal on standard output;
    // the figures go to a copy of it.
    FILE *figures = ::fdopen(::dup(STDOUT_FILENO), "w");
    if (!figures || !std::freopen("/dev/null", "w", stdout))
        return 1;
    std::fprintf(figures, "load average before: %s\n", qPrintable(loadAverage()));
    relinkRounds(figures, root, rounds);
    std::fprintf(figures, "load average: %s\n", qPrintable(loadAverage()));
    if (fileCount > 0)
        copyRounds(figures, root, rounds, fileCount, bytes);
    std::fprintf(figures, "load average after: %s\n", qPrintable(loadAverage()));
    QDir(root).removeRecursively();
    return 0;
}
