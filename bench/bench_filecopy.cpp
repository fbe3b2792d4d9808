// Copying 20 files of 500 MB into another folder of the same disk: the
// library transfer (backup mode, whole job: its copy into a temporary name,
// fsync, checked close and rename, its progress poller) beside `cp` over the
// same files, in one run, alternating, medians of the rounds. cp is timed
// twice: alone (its data may still sit in the page cache when it exits) and
// followed by `sync` of the destination (the same durability as ours). Also
// reports the shortest interval between two published progress reports.
//
//   bench_filecopy <scratch folder> [rounds=3] [files=20] [MB=500]
// The scratch folder is made and removed again; it needs files x MB x 2 free.

#include "fileops/FileTransferService.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace rc;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void writeData(const QString &path, qint64 bytes)
{
    QByteArray block(8 << 20, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(block.data());
    QRandomGenerator generator(quint32(qHash(path)));
    for (qsizetype i = 0; i < block.size() / 4; ++i)
        words[i] = generator.generate();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 written = 0; written < bytes; written += block.size()) {
        block[0] = char(written >> 23); // no two blocks alike
        file.write(block.constData(), qMin<qint64>(block.size(), bytes - written));
    }
}

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_filecopy <scratch folder> [rounds] [files] [MB]\n");
        return 2;
    }
    const QString root = args[1];
    const int rounds = args.value(2, "3").toInt();
    const int fileCount = args.value(3, "20").toInt();
    const qint64 bytes = args.value(4, "500").toLongLong() * 1000 * 1000;
    const QString source = root + "/source";
    QDir().mkpath(source);

    QList<TransferFileItem> items;
    QStringList sourcePaths;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QStringLiteral("%1/clip_%2.mov").arg(source).arg(i, 2, 10, QChar('0'));
        writeData(path, bytes);
        sourcePaths.append(path);
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.url = path;
        file.name = QFileInfo(path).fileName();
        file.sizeBytes = bytes;
        items.append(TransferFileItem::assigned(file));
    }
    run("sync", {});

    FCPLibraryStorageManager store;
    FileTransferService service(&store);
    QList<double> ours, cpAlone, cpSynced;
    qint64 shortestGapMs = -1;
    const double megabytes = double(bytes) * fileCount / 1e6;
    for (int round = 0; round < rounds; ++round) {
        const QString ourDestination = root + "/ours";
        const QString cpDestination = root + "/cp";
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursFirst = round % 2 == 0;
            if ((turn == 0) == oursFirst) {
                QDir().mkpath(ourDestination);
                QElapsedTimer gapTimer;
                gapTimer.start();
                QList<qint64> times;
                FileTransferService::Callbacks callbacks;
                callbacks.onProgress = [&](qint64, qint64, const QString &) { times.append(gapTimer.elapsed()); };
                QElapsedTimer timer;
                timer.start();
                const auto result = QCoro::waitFor(
                    service.transferFiles(items, ourDestination, TransferMode::backup, {}, callbacks, {}));
                ours.append(timer.nsecsElapsed() / 1e9);
                // The job's final report (its completion) goes out at once; the
                // limit holds between the reports while it runs.
                for (qsizetype i = 1; i + 1 < times.size(); ++i)
                    if (shortestGapMs < 0 || times[i] - times[i - 1] < shortestGapMs)
                        shortestGapMs = times[i] - times[i - 1];
                for (const auto &outcome : result.outcomes)
                    if (outcome != FileJobOutcome::succeeded)
                        qFatal("a file failed");
                QDir(ourDestination).removeRecursively();
            } else {
                QDir().mkpath(cpDestination);
                QElapsedTimer timer;
                timer.start();
                run("cp", QStringList(sourcePaths) << cpDestination);
                cpAlone.append(timer.nsecsElapsed() / 1e9);
                run("sync", {"-f", cpDestination});
                cpSynced.append(timer.nsecsElapsed() / 1e9);
                QDir(cpDestination).removeRecursively();
            }
            run("sync", {});
        }
    }
    QDir(root).removeRecursively();

    std::printf("%d files x %lld MB, %d rounds (medians)\n", fileCount, qlonglong(bytes / 1000000), rounds);
    std::printf("ours        %.2f s  %.0f MB/s\n", median(ours), megabytes / median(ours));
    std::printf("cp          %.2f s  %.0f MB/s   ours/cp throughput %.2f\n", median(cpAlone),
                megabytes / median(cpAlone), median(cpAlone) / median(ours));
    std::printf("cp + sync   %.2f s  %.0f MB/s   ours/(cp+sync) throughput %.2f\n", median(cpSynced),
                megabytes / median(cpSynced), median(cpSynced) / median(ours));
    std::printf("shortest interval between progress reports while copying: %lld ms\n", qlonglong(shortestGapMs));
    return 0;
}
