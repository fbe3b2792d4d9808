// The duplicate tracker's store at 250,000, 1,000,000 and 3,000,000
// identities (every one seen on a drive and its backup), as a start meets
// it and as its saves meet it; "--sizes N,M,..." measures other sizes,
// "--rounds N" the saves per size (default 5).
//
// Each size: the parent writes a file of that many identities record by
// record (no map of them is ever held, so that writing 3,000,000 costs what
// one record costs), then starts a fresh process of this program, as a
// start is one: it loads the file with the tracker (the start-up path; its
// time, CPU time and the process's peak resident size then, "peak_MB",
// against the file's size), and then rounds alternate one save with its
// anchor, the same bytes written by a plain atomic write (the floor any
// save of this file pays); "save_peak" is the process's highest resident
// size during a save.
// Medians, the ratio save / anchor, the growth per doubling of size (1.00
// is linear), and "held_MB", what the loaded records hold, beside
// "unpacked_MB", what the same records hold unpacked, as the tracker held
// them before it packed them (measured on 100,000 and scaled: at 3,000,000
// they would take 4 GB). Targets: linear time and memory, under 2 GB peak
// at 3,000,000, a load of 1,000,000 in under 5 s.

#include "BenchFigures.h"
#include "BenchProcess.h"
#include "core/Clock.h"
#include "core/JsonStreamWriter.h"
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
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The store's file as its writer writes it ({"duplications":{...},
// "storedAt":...,"version":2}), one record at a time through a buffer of a
// few megabytes.
bool writeStoreFile(int identities)
{
    if (!ensureStorageDirectory())
        return false;
    QSaveFile file(storageFileURL(QString::fromLatin1(FileDuplicationTracker::kStorageFileName)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    {
        json::StreamWriter writer(buffer);
        const auto drain = [&] {
            const bool ok = file.write(writer.data(), writer.size()) == writer.size();
            writer.truncate(0);
            return ok;
        };
        writer.append("{\"duplications\":{", 17);
        for (int i = 0; i < identities; ++i) {
            const FileDuplicationInfo info = identity(i);
            if (i > 0)
                writer.append(',');
            writer.writeString(duplicationIdentityKey(info.identity.name, info.identity.sizeBytes));
            writer.append(':');
            info.writeJson(writer);
            if (writer.size() > (4 << 20) && !drain())
                return false;
        }
        writer.append("},\"storedAt\":", 13);
        writer.writeDate(kSeen);
        writer.append(",\"version\":", 11);
        writer.writeInteger(StoredFileDuplicationCache::currentVersion);
        writer.append('}');
        if (!drain())
            return false;
    }
    return file.commit();
}

// What `identities` records hold unpacked, as the tracker held them before
// it packed them: measured on a sample and scaled.
double unpackedMB(int identities)
{
    constexpr int kSample = 100000;
    const int sample = std::min(identities, kSample);
    malloc_trim(0);
    const qint64 before = bench::statusKb("VmRSS");
    double held = 0;
    {
        QHash<QString, FileDuplicationInfo> map;
        map.reserve(sample);
        for (int i = 0; i < sample; ++i) {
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
    return held * double(identities) / double(sample);
}

double median(std::vector<double> values)
{
    QList<double> list(values.begin(), values.end());
    return bench::median(list);
}

// The child: one start's load of the file, then the saves against their
// anchor. Prints one line of figures.
int measureChild(int identities, int rounds)
{
    const QString anchorPath = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/anchor.json");
    Clock &clock = Clock::system();
    FileDuplicationTracker tracker(clock);
    const QString path = tracker.storagePath();
    const double fileMB = double(QFileInfo(path).size()) / 1e6;

    const qint64 rssBeforeLoad = bench::statusKb("VmRSS");
    const bench::CpuUse cpuBefore = bench::cpuUse();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(tracker.loadAsync());
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    const bench::CpuUse cpuAfter = bench::cpuUse();
    const double loadCpuMs = (cpuAfter.userSeconds + cpuAfter.systemSeconds - cpuBefore.userSeconds
                              - cpuBefore.systemSeconds) * 1000;
    const double loadPeakMB = double(bench::statusKb("VmHWM")) / 1e3;
    const double heldMB = double(bench::statusKb("VmRSS") - rssBeforeLoad) / 1e3;
    if (tracker.recordCount() != identities) {
        std::fprintf(stderr, "the load gave %lld identities\n", qint64(tracker.recordCount()));
        return 1;
    }

    QFile written(path);
    std::vector<double> saves, anchors;
    double savePeakMB = 0;
    for (int round = 0; round < rounds; ++round) {
        // One change, so that the save has something to write.
        const QString changed = QStringLiteral("round %1.mov").arg(round);
        tracker.recordLocation({changed, 1}, FileLocation{"Footage", "Footage", "/Volumes/Footage/" + changed, true,
                                                          kSeen, std::nullopt});
        QCoreApplication::processEvents();
        const auto save = [&] {
            // The save's own peak, from what the process holds before it.
            malloc_trim(0);
            bench::resetPeakMemory();
            timer.restart();
            tracker.flushNow();
            tracker.waitForPendingWrites();
            saves.push_back(double(timer.nsecsElapsed()) / 1e6);
            savePeakMB = std::max(savePeakMB, double(bench::statusKb("VmHWM")) / 1e3);
            QCoreApplication::processEvents();
        };
        // The anchor: the bytes the last save wrote, written again the plain way.
        const auto anchor = [&] {
            if (!written.open(QIODevice::ReadOnly))
                return false;
            const QByteArray bytes = written.readAll();
            written.close();
            timer.restart();
            if (!writeFileAtomically(anchorPath, bytes))
                return false;
            anchors.push_back(double(timer.nsecsElapsed()) / 1e6);
            return true;
        };
        // Each goes first in turn.
        if (round % 2 == 0) {
            save();
            if (!anchor())
                return 1;
        } else {
            if (!anchor())
                return 1;
            save();
        }
    }
    QFile::remove(anchorPath);
    std::printf("FIGURES %d %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", identities, fileMB, loadMs, loadCpuMs,
                loadPeakMB, heldMB, median(saves), median(anchors), savePeakMB, unpackedMB(identities));
    return 0;
}

struct Figures {
    int identities = 0;
    double fileMB = 0, loadMs = 0, loadCpuMs = 0, loadPeakMB = 0, heldMB = 0;
    double saveMs = 0, anchorMs = 0, savePeakMB = 0, unpackedMB = 0;
};

std::optional<Figures> measure(int identities, int rounds, const QString &data)
{
    QElapsedTimer timer;
    timer.start();
    if (!writeStoreFile(identities)) {
        std::fprintf(stderr, "cannot write the store file\n");
        return std::nullopt;
    }
    std::fprintf(stderr, "%d identities written in %.1f s, peak %lld MB\n", identities,
                 double(timer.elapsed()) / 1000, qlonglong(bench::statusKb("VmHWM") / 1000));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), QString::number(identities), QString::number(rounds)});
    child.waitForFinished(-1);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("FIGURES "))
            continue;
        const QList<QByteArray> f = line.split(' ');
        Figures figures;
        figures.identities = f.value(1).toInt();
        figures.fileMB = f.value(2).toDouble();
        figures.loadMs = f.value(3).toDouble();
        figures.loadCpuMs = f.value(4).toDouble();
        figures.loadPeakMB = f.value(5).toDouble();
        figures.heldMB = f.value(6).toDouble();
        figures.saveMs = f.value(7).toDouble();
        figures.anchorMs = f.value(8).toDouble();
        figures.savePeakMB = f.value(9).toDouble();
        figures.unpackedMB = f.value(10).toDouble();
        return figures;
    }
    std::fprintf(stderr, "the measuring process gave no figures (exit %d)\n", child.exitCode());
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], "--measure") == 0)
        return measureChild(QByteArray(argv[2]).toInt(), std::max(1, QByteArray(argv[3]).toInt()));
    std::vector<int> sizes{250000, 1000000, 3000000};
    int rounds = 5;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : arguments[i + 1].split(u','))
                if (size.toInt() > 0)
                    sizes.push_back(size.toInt());
        }
        if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::max(1, arguments[i + 1].toInt());
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());

    std::printf("load average %s at the start; each size's load in a fresh process; %d save rounds, medians\n",
                qPrintable(bench::loadAverage()), rounds);
    std::printf("%11s %9s %9s %9s %10s %9s %8s %9s %10s %12s %9s %10s %9s %12s\n", "identities", "file_MB",
                "load_ms", "cpu_ms", "load_grow", "peak_MB", "peak/f", "save_ms", "anchor_ms", "save/anchor",
                "save_grow", "save_peak", "held_MB", "unpacked_MB");
    Figures previous;
    for (const int n : sizes) {
        const std::optional<Figures> measured = measure(n, rounds, dir.path());
        if (!measured)
            return 1;
        const Figures &f = *measured;
        double loadGrowth = 0, saveGrowth = 0;
        if (previous.identities) {
            // Time per identity against the size before, per doubling: 1.00
            // is linear.
            const double doublings = std::log2(double(n) / double(previous.identities));
            loadGrowth = std::pow((f.loadMs / n) / (previous.loadMs / previous.identities), 1 / doublings);
            saveGrowth = std::pow((f.saveMs / n) / (previous.saveMs / previous.identities), 1 / doublings);
        }
        std::printf("%11d %9.1f %9.1f %9.1f %10.2f %9.1f %8.2f %9.1f %10.1f %12.2f %9.2f %10.1f %9.1f %12.1f\n", n,
                    f.fileMB, f.loadMs, f.loadCpuMs, loadGrowth, f.loadPeakMB, f.loadPeakMB / f.fileMB, f.saveMs,
                    f.anchorMs, f.saveMs / f.anchorMs, saveGrowth, f.savePeakMB, f.heldMB, f.unpackedMB);
        std::fflush(stdout);
        previous = f;
    }
    std::printf("load average %s at the end\n", qPrintable(bench::loadAverage()));
    std::printf("targets: load_grow and save_grow near 1.00 (linear), peak under 2000 MB at 3,000,000, a load of "
                "1,000,000 under 5000 ms\n");
    return 0;
}
