// The duplicate tracker's save at 250,000, 500,000 and 1,000,000 identities
// (every one seen on a drive and its backup), with the growth per doubling;
// "--from N" starts at N, "--up-to N" goes on doubling up to N identities
// (the last step may be less than a doubling: its growth is given per
// doubling all the same). Every record stays in memory, packed: "held_MB" is
// what the loaded records hold, "unpacked_MB" what the same records hold
// unpacked (its anchor), "peak_MB" the process's highest resident size over
// the load and the saves.
//
// Each size: a file of that many identities is written, a tracker loads it
// (the start-up path; its time and memory are printed too), and then rounds
// alternate one save with its anchor, the same bytes written by a plain
// atomic write (the floor any save of this file pays). Medians, the ratio
// save / anchor, and the save's peak memory over what the process held
// before it, against the file's size.

#include "BenchProcess.h"
#include "core/Clock.h"
#include "core/StoreFile.h"
#include "storage/StorageFacade.h"
#include "storage/StoredFileDuplicationCache.h"
#include "usage/DuplicationKeys.h"
#include "usage/FileDuplicationTracker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace rc;

namespace {

const QDateTime kSeen(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

FileDuplicationInfo identity(int i)
{
    const QString name = QStringLiteral("A%1_C%2_260101_%3.mov")
                             .arg(i % 100, 3, 10, QChar('0'))
                             .arg(i % 1000, 3, 10, QChar('0'))
                             .arg(i, 7, 10, QChar('0'));
    const QString folder = QStringLiteral("Project %1/Card %2/").arg(i % 50, 3, 10, QChar('0')).arg(i % 40);
    FileDuplicationInfo info;
    info.identity = FileIdentity{name, 100000000 + i};
    info.locations = {
        FileLocation{"Footage", "Footage", "/Volumes/Footage/" + folder + name, true, kSeen.addSecs(i), std::nullopt},
        FileLocation{"Backup", "Backup", "/Volumes/Backup/" + folder + name, false, kSeen.addSecs(i),
                     QStringLiteral("%1").arg(quint64(i) * 2654435761u, 16, 16, QChar('0'))}};
    info.createdAt = kSeen;
    info.lastUpdated = kSeen.addSecs(i);
    return info;
}

bool writeStoreFile(int identities)
{
    StoredFileDuplicationCache cache;
    cache.storedAt = kSeen;
    cache.duplications.reserve(identities);
    for (int i = 0; i < identities; ++i) {
        FileDuplicationInfo info = identity(i);
        cache.duplications.insert(duplicationIdentityKey(info.identity.name, info.identity.sizeBytes), info);
    }
    if (!ensureStorageDirectory())
        return false;
    return bool(writeFileAtomically(
        storageFileURL(QString::fromLatin1(FileDuplicationTracker::kStorageFileName)),
        [&](QIODevice &file) -> std::expected<void, QString> {
            if (auto written = cache.writeFile(file); !written)
                return std::unexpected(written.error().toString());
            return {};
        }));
}

// What the same records hold unpacked, as the tracker held them before it
// packed them: the anchor of "held_MB".
double unpackedMB(int identities)
{
    malloc_trim(0);
    const qint64 before = bench::statusKb("VmRSS");
    double held = 0;
    {
        QHash<QString, FileDuplicationInfo> map;
        map.reserve(identities);
        for (int i = 0; i < identities; ++i) {
            FileDuplicationInfo info = identity(i);
            // As a load makes them: every text an allocation of its own.
            for (FileLocation &location : info.locations) {
                location.volumeName = QString(location.volumeName.constData(), location.volumeName.size());
                location.volumeUUID = QString(location.volumeUUID.constData(), location.volumeUUID.size());
            }
            map.insert(duplicationIdentityKey(info.identity.name, info.identity.sizeBytes), info);
        }
        held = double(bench::statusKb("VmRSS") - before) / 1e3;
    }
    malloc_trim(0);
    return held;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

struct Figures {
    int identities = 0;
    double fileMB = 0;
    double loadMs = 0;
    double loadGrowthMB = 0;
    double saveMs = 0;
    double anchorMs = 0;
    double saveGrowthMB = 0; // the largest of the rounds
    double processPeakMB = 0;
    double heldMB = 0;
    double loadPeakMB = 0;
    double unpackedMB = 0;
};

Figures measure(int identities, int rounds, const QString &anchorPath)
{
    Figures f;
    f.identities = identities;
    if (!writeStoreFile(identities)) {
        std::fprintf(stderr, "cannot write the store file\n");
        std::exit(1);
    }
    // The file's records were built here: their memory goes back before the
    // load is measured.
    malloc_trim(0);
    Clock &clock = Clock::system();
    FileDuplicationTracker tracker(clock);
    const QString path = tracker.storagePath();
    f.fileMB = double(QFileInfo(path).size()) / 1e6;

    const qint64 rssBeforeLoad = bench::statusKb("VmRSS");
    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(tracker.loadAsync());
    f.loadMs = double(timer.nsecsElapsed()) / 1e6;
    f.loadGrowthMB = double(bench::statusKb("VmHWM") - rssBeforeLoad) / 1e3;
    f.loadPeakMB = double(bench::statusKb("VmHWM")) / 1e3;
    f.heldMB = double(bench::statusKb("VmRSS") - rssBeforeLoad) / 1e3;
    if (tracker.recordCount() != identities) {
        std::fprintf(stderr, "the load gave %lld identities\n", qint64(tracker.recordCount()));
        std::exit(1);
    }

    QFile written(path);
    std::vector<double> saves, anchors;
    for (int round = 0; round < rounds; ++round) {
        // One change, so that the save has something to write.
        const QString changed = QStringLiteral("round %1.mov").arg(round);
        tracker.recordLocation({changed, 1}, FileLocation{"Footage", "Footage", "/Volumes/Footage/" + changed, true,
                                                          kSeen, std::nullopt});
        QCoreApplication::processEvents();
        const qint64 rssBefore = bench::statusKb("VmRSS");
        bench::resetPeakMemory();
        timer.restart();
        tracker.flushNow();
        tracker.waitForPendingWrites();
        saves.push_back(double(timer.nsecsElapsed()) / 1e6);
        const qint64 peak = bench::statusKb("VmHWM");
        f.saveGrowthMB = std::max(f.saveGrowthMB, double(peak - rssBefore) / 1e3);
        f.processPeakMB = std::max(f.processPeakMB, double(peak) / 1e3);
        QCoreApplication::processEvents();

        // The anchor: the bytes the save wrote, written again the plain way.
        if (!written.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the saved file\n");
            std::exit(1);
        }
        const QByteArray bytes = written.readAll();
        written.close();
        timer.restart();
        if (!writeFileAtomically(anchorPath, bytes)) {
            std::fprintf(stderr, "the anchor's write failed\n");
            std::exit(1);
        }
        anchors.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    f.unpackedMB = unpackedMB(identities);
    f.saveMs = median(saves);
    f.anchorMs = median(anchors);
    QFile::remove(anchorPath);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int from = 250000;
    int upTo = 1000000;
    int rounds = 5;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--up-to"))
            upTo = arguments[i + 1].toInt();
        if (arguments[i] == QLatin1String("--from"))
            from = std::max(1, arguments[i + 1].toInt());
        if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::max(1, arguments[i + 1].toInt());
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString anchorPath = dir.filePath(QStringLiteral("anchor.json"));

    std::vector<int> sizes;
    for (int n = from; n < upTo; n *= 2)
        sizes.push_back(n);
    sizes.push_back(upTo);

    std::printf("load average %.2f at the start; %d rounds, medians\n", loadAverage(), rounds);
    std::printf("%11s %9s %9s %12s %9s %10s %12s %9s %14s %12s %12s %9s %9s %12s\n", "identities", "file_MB", "load_ms",
                "load_peak/f", "save_ms", "anchor_ms", "save/anchor", "growth", "anchor_growth", "save_peak/f",
                "process/f", "held_MB", "peak_MB", "unpacked_MB");
    Figures previous;
    for (const int n : sizes) {
        const Figures f = measure(n, rounds, anchorPath);
        double growth = 0, anchorGrowth = 0;
        if (previous.identities) {
            // Per doubling, also where the step is not one.
            const double doublings = std::log2(double(n) / double(previous.identities));
            growth = std::pow(f.saveMs / previous.saveMs, 1 / doublings);
            anchorGrowth = std::pow(f.anchorMs / previous.anchorMs, 1 / doublings);
        }
        std::printf("%11d %9.1f %9.1f %12.2f %9.1f %10.1f %12.2f %9.2f %14.2f %12.3f %12.2f %9.1f %9.1f %12.1f\n", n, f.fileMB,
                    f.loadMs, f.loadGrowthMB / f.fileMB, f.saveMs, f.anchorMs, f.saveMs / f.anchorMs, growth,
                    anchorGrowth, f.saveGrowthMB / f.fileMB, f.processPeakMB / f.fileMB, f.heldMB,
                    std::max(f.loadPeakMB, f.processPeakMB), f.unpackedMB);
        std::fflush(stdout);
        previous = f;
    }
    std::printf("load average %.2f at the end\n", loadAverage());
    return 0;
}
