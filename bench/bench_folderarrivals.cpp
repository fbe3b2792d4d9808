// Files arriving in a registered media folder after a transfer: 2,000 new
// files (on disk) into a folder whose tree holds 10,000, handed over as
// page 3's sync does: the disk read on a worker, the tree changed on the
// main thread, the folder's structure save started.
//
// Side by side in one run, alternating rounds, medians:
//   arrival   the longest stretch the main thread spent away from its event
//             loop, from the hand-over until the structure save's
//             conversion has ended (target: below 50 ms);
//   insert    of that, the tree's insert alone (appendArrivals);
//   anchor    the bare batched insert, call against call: the same 2,000
//             records appended to a list of the 10,000 and the list sorted
//             once by the same comparison;
//   inline    for reference, the same files read from the disk on the
//             calling thread before the insert.
// The registry's store and volumes live in a temporary folder removed at exit.

#include "analysis/AnalysisTesting.h"
#include "analysis/FolderAnalysisOperations.h"
#include "core/FinderOrder.h"
#include "wiring/ScanningTreeRescan.h"

#include "BenchFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

using namespace rc;
using namespace rc::test;

namespace {

constexpr int kExisting = 10000;
constexpr int kArriving = 2000;
constexpr int kRounds = 7;

struct Rig : Phase3TestRun {
    ScanningTreeRescan rescan;
    FolderAnalysisOperations ops{services(), *registry, *launcher, stores.metadataCache, &rescan};
};

// Names that interleave: every fifth place of the sorted list is a new file.
QString existingName(int i) { return QStringLiteral("Shoot %1 take %2.mov").arg(i / 8).arg(i % 8 + (i % 8) / 4); }
QString arrivingName(int i) { return QStringLiteral("Shoot %1 take %2b.mov").arg(i * 5 / 8).arg(i % 7); }

MediaFolder folderOf(const QString &root)
{
    MediaFolder folder = folderValue(root);
    folder.files.reserve(kExisting);
    for (int i = 0; i < kExisting; ++i)
        folder.files.append(mediaFile(root, existingName(i)));
    std::stable_sort(folder.files.begin(), folder.files.end(), [](const MediaFile &a, const MediaFile &b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    folder.recalculateCachedCounts();
    return folder;
}

// Spins the event loop until `done`, answering the longest time one turn
// of it took, in milliseconds.
double longestTurn(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    return double(longest) / 1e6;
}

// Until the pool has had nothing to do for a while: the conversion and
// its save are done.
std::function<bool()> settledAfter(const bool &handedOver)
{
    auto idleSince = std::make_shared<QElapsedTimer>();
    return [&handedOver, idleSince] {
        if (!handedOver || QThreadPool::globalInstance()->activeThreadCount() > 0) {
            idleSince->invalidate();
            return false;
        }
        if (!idleSince->isValid())
            idleSince->start();
        return idleSince->elapsed() >= 50;
    };
}

struct ArrivalFigures {
    double stall = 0;
    double insert = 0;
};

ArrivalFigures arrive(Rig &rig, const MediaFolder &folder, const QStringList &paths)
{
    rig.registry->setFolders({folder});
    drainEvents();
    QFutureWatcher<QList<FolderFileEdits::Arrival>> watcher;
    bool handedOver = false;
    ArrivalFigures figures;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] {
        QElapsedTimer insert;
        insert.start();
        const QHash<QString, AppendResult> results = rig.ops.fileEdits().appendArrivals(watcher.result());
        figures.insert = double(insert.nsecsElapsed()) / 1e6;
        if (results.size() != paths.size() || !std::holds_alternative<FileAppended>(results.value(paths.last())))
            qFatal("the arrivals did not go in");
        handedOver = true;
    });
    const FolderAnalysisOperations &ops = rig.ops;
    watcher.setFuture(QtConcurrent::run([&ops, paths] { return ops.fileEdits().readArrivals(paths); }));
    figures.stall = longestTurn(settledAfter(handedOver));
    if (rig.folder(folder.id).cachedTotalFileCount != kExisting + kArriving)
        qFatal("the tree holds %lld files", rig.folder(folder.id).cachedTotalFileCount);
    return figures;
}

double bareInsert(const MediaFolder &folder, const QList<MediaFile> &records)
{
    QElapsedTimer clock;
    clock.start();
    QList<MediaFile> files = folder.files;
    files.append(records);
    std::stable_sort(files.begin(), files.end(), [](const MediaFile &a, const MediaFile &b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (files.size() != kExisting + kArriving)
        qFatal("bare insert lost files");
    return ms;
}

double inlineAppend(Rig &rig, const MediaFolder &folder, const QStringList &paths)
{
    rig.registry->setFolders({folder});
    drainEvents();
    QElapsedTimer clock;
    clock.start();
    (void)rig.ops.fileEdits().appendArrivals(rig.ops.fileEdits().readArrivals(paths));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    longestTurn(settledAfter(true));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    Rig rig;
    const QString root = rig.media("Arrivals");
    QDir().mkpath(root);
    QStringList paths;
    for (int i = 0; i < kArriving; ++i) {
        paths.append(root + u'/' + arrivingName(i));
        QFile file(paths.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("clip") != 4)
            qFatal("cannot write %s", qPrintable(paths.last()));
    }
    const MediaFolder folder = folderOf(root);
    QList<MediaFile> records;
    for (const QString &path : std::as_const(paths))
        records.append(*rig.rescan.makeMediaFile(path, root));

    QList<double> stalls, inserts, anchors, inlines, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const ArrivalFigures figures = arrive(rig, folder, paths);
        const double anchor = bareInsert(folder, records);
        stalls.append(figures.stall);
        inserts.append(figures.insert);
        anchors.append(anchor);
        ratios.append(figures.insert / anchor);
        inlines.append(inlineAppend(rig, folder, paths));
    }
    std::printf("%d files arriving in a folder of %d, %d rounds, load %s\n", kArriving, kExisting, kRounds,
                qPrintable(bench::loadAverage()));
    std::printf("arrival: longest main-thread stall  median %.1f ms (min %.1f, max %.1f; target < 50 ms)\n",
                bench::median(stalls), *std::min_element(stalls.cbegin(), stalls.cend()),
                *std::max_element(stalls.cbegin(), stalls.cend()));
    std::printf("insert: the tree's insert          median %.1f ms\n", bench::median(inserts));
    std::printf("anchor: bare append and one sort   median %.1f ms\n", bench::median(anchors));
    std::printf("insert / anchor, pair by pair      median %.2f\n", bench::median(ratios));
    std::printf("inline: read and insert on the calling thread  median %.1f ms\n",
                bench::median(inlines));
    return 0;
}
