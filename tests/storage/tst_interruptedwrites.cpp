// A store's write cut off by the end of its process: killed outright, its
// temporary file goes at the next start; ended by SIGTERM, the pending
// write is made first.

#include "LibraryRecordFixture.h"

#include "core/StoreFile.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace rc;

namespace {

constexpr auto kChildMode = "RC_INTERRUPTED_WRITE_CHILD";
const QString kLibrary = QStringLiteral("/Volumes/Media/Cut.fcpbundle");

// ---- the child processes ---------------------------------------------------------

// Starts the store's atomic write of its file, and stays in the middle of it.
int childStuckInAWrite()
{
    const QString path = storageFileURL(QStringLiteral("library_storage.json"));
    (void)ensureStorageDirectory();
    (void)writeFileAtomically(path, [](QIODevice &file) -> std::expected<void, QString> {
        file.write(QByteArray(1024 * 1024, 'x'));
        std::printf("writing\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    return 0;
}

// A store with a write waiting for its debounce (on a clock that never
// moves), and the termination's signal handlers in place.
int childWithAPendingWrite(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    test::FakeClock clock;
    P2RestartProfiler profiler(clock);
    FCPLibraryStorageManager store(clock, profiler);
    QCoro::waitFor(store.loadAsync());
    store.saveLibraryData(kLibrary, test::makeLibraryRecord(kLibrary, QDateTime::currentDateTimeUtc()));
    TerminationFlush::shared().installSignalHandlers();
    std::printf("pending\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// ---- the parent's side -----------------------------------------------------------

std::unique_ptr<QProcess> startChild(const char *mode, const test::TestEnvironment &env)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), env.dataHome());
    environment.insert(QStringLiteral("HOME"), env.root() + QStringLiteral("/home"));
    environment.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), env.volumesFolder());
    // The child ends on purpose with its debounce still waiting on a clock
    // that never moves; under the sanitizers that wait is no leak to report.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (sanitizer.isEmpty() ? QString() : sanitizer + u':') + QStringLiteral("detect_leaks=0"));
    child->setProcessEnvironment(environment);
    child->start(QCoreApplication::applicationFilePath(), {});
    return child;
}

// How long the child process may take to print a marker or end. It starts
// in well under a second alone; on a loaded two-core machine a started
// process was seen taking 16 s. Each wait ends at its marker.
constexpr int kChildWaitMs = 90000;

// Waits for the child's marker line, never for a time.
bool waitForLine(QProcess &child, const QByteArray &marker, QByteArray &output)
{
    while (!output.contains(marker + '\n')) {
        if (!child.waitForReadyRead(kChildWaitMs))
            return false;
        output += child.readAllStandardOutput();
    }
    return true;
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class TestInterruptedWrites : public QObject
{
    Q_OBJECT

private slots:
    // kill -9 in the middle of a store's write, then the next start: the
    // temporary it left is gone, in the storage folder and in a store's own
    // folder, and nothing that is not one of this program's leftovers went.
    void aKilledWriteLeavesNothingAfterTheNextStart()
    {
        test::TestEnvironment env;
        const QString storage = env.storageFolder();
        auto child = startChild("stuck", env);
        QByteArray output;
        QVERIFY2(waitForLine(*child, "writing", output), child->readAllStandardError().constData());
        const qint64 pid = child->processId();
        const QString left = QStringLiteral("library_storage.json.tmp-%1-0").arg(pid);
        QVERIFY2(QFileInfo::exists(storage + u'/' + left), qPrintable(entriesOf(storage).join(u',')));
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(child->waitForFinished(kChildWaitMs));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);

        // The same leftover in a per-file store's folder, and the neighbours
        // that are not this program's leftovers.
        const QString dead = QString::number(pid);
        const QString live = QString::number(QCoreApplication::applicationPid());
        const QString snapshots = storage + QStringLiteral("/autorelink_snapshots");
        const QString elsewhere = env.root() + QStringLiteral("/elsewhere");
        test::TestEnvironment::writeFile(snapshots + QStringLiteral("/abc.json.tmp-") + dead + QStringLiteral("-7"), 64);
        const QStringList kept{
            QStringLiteral("library_storage.json"),                            // the store itself
            QStringLiteral("library_storage.json.tmp"),                        // another naming
            QStringLiteral("library_storage.json.tmp-") + dead,                // no counter
            QStringLiteral("library_storage.json.tmp-x") + dead + QStringLiteral("-1"),
            QStringLiteral("library_storage.json.tmp-") + dead + QStringLiteral("-1.bak"),
            QStringLiteral("library_storage.json.tmp-") + live + QStringLiteral("-3"), // a write under way
        };
        for (const QString &name : kept)
            test::TestEnvironment::writeFile(storage + u'/' + name, 8);
        QVERIFY(QDir().mkpath(storage + QStringLiteral("/folder.tmp-") + dead + QStringLiteral("-2")));
        const QString outside = test::TestEnvironment::writeFile(elsewhere + QStringLiteral("/keep.json.tmp-") + dead +
                                                                     QStringLiteral("-4"), 8);
        QVERIFY(QFile::link(outside, storage + QStringLiteral("/link.tmp-") + dead + QStringLiteral("-5")));
        QVERIFY(QFile::link(elsewhere, storage + QStringLiteral("/linked_folder")));

        QCOMPARE(removeStaleStoreTemporaries(), 2);

        QStringList expected = kept;
        expected << QStringLiteral("autorelink_snapshots") << QStringLiteral("folder.tmp-") + dead + QStringLiteral("-2")
                 << QStringLiteral("link.tmp-") + dead + QStringLiteral("-5") << QStringLiteral("linked_folder");
        expected.sort();
        QCOMPARE(entriesOf(storage), expected);
        QCOMPARE(entriesOf(snapshots), QStringList());
        QVERIFY2(QFileInfo::exists(outside), "nothing behind a link goes");
    }

    // SIGTERM (a logout, a shutdown) while a write waits for its debounce:
    // the process says so, writes it and ends normally.
    void sigtermWritesWhatIsPendingAndEnds()
    {
        test::TestEnvironment env;
        auto child = startChild("pending", env);
        QByteArray output;
        QVERIFY2(waitForLine(*child, "pending", output), child->readAllStandardError().constData());
        const QString path = env.storageFolder() + QStringLiteral("/library_storage.json");
        QVERIFY(!QFileInfo::exists(path));

        ::kill(pid_t(child->processId()), SIGTERM);
        QVERIFY(child->waitForFinished(kChildWaitMs));
        output += child->readAllStandardOutput();
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QVERIFY2(output.contains("[App] SIGTERM: "), output.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains(kLibrary.toUtf8()), "the pending record is on disk");
    }
};

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv(kChildMode);
    if (mode == "stuck")
        return childStuckInAWrite();
    if (mode == "pending")
        return childWithAPendingWrite(argc, argv);
    QCoreApplication application(argc, argv);
    TestInterruptedWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedwrites.moc"
