#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a started copy of the application may take to print a marker.
// Alone it takes well under a second; on a loaded two-core machine (a CI
// runner, or the whole suite running beside other builds) a start was seen
// to take 16 s. Every wait below ends at its marker, so the bound only
// decides how long a copy that never prints it takes to fail.
constexpr int kProcessWaitMs = 90000;

} // namespace

// Runs the application twice in a temporary home, the way a user double-
// clicks it or opens one of its links while it runs.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<rc::test::TestEnvironment> m_env;
    QString m_tmp;
    QString m_runtimeFolder; // empty: m_tmp
    bool m_withRuntimeFolder = true;
    std::unique_ptr<QProcess> m_primary;
    QByteArray m_primaryOutput;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The socket lives in the temporary folder: each test its own.
        env.insert(QStringLiteral("TMPDIR"), m_tmp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (m_withRuntimeFolder)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeFolder.isEmpty() ? m_tmp : m_runtimeFolder);
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), m_env->root() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_env->dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->configHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_env->root() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), m_env->volumesFolder());
        // A copy ended soon after its start leaves the waits of its start-up
        // (timeouts, debounces) suspended; under the sanitizers those frames
        // are no leak to fail its exit status on.
        const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (sanitizer.isEmpty() ? QString() : sanitizer + u':') + QStringLiteral("detect_leaks=0"));
        return env;
    }

    QString socketPath() const
    {
        return m_tmp + QStringLiteral("/com.Quillmoor.reelcask.") + QString::number(::getuid());
    }

    std::unique_ptr<QProcess> launch(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(RC_APPLICATION_PATH), arguments);
        return process;
    }

    QByteArray primaryOutput()
    {
        m_primaryOutput += m_primary->readAll();
        return m_primaryOutput;
    }

    void startPrimary()
    {
        m_primary = launch({});
        QVERIFY(m_primary->waitForStarted(kProcessWaitMs));
        // Listening before the window shows: its first paint is the marker.
        QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains("[Startup] 첫 화면 그리기"), kProcessWaitMs);
    }

    // Runs a second copy to its end: its exit status and what it printed.
    std::pair<int, QByteArray> runSecondCopy(const QStringList &arguments)
    {
        auto second = launch(arguments);
        if (!second->waitForFinished(kProcessWaitMs)) {
            second->kill();
            second->waitForFinished();
            return {-1, second->readAll()};
        }
        return {second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -2, second->readAll()};
    }

private slots:
    void init()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        m_tmp = m_env->root() + QStringLiteral("/tmp");
        QDir().mkpath(m_tmp);
        m_primaryOutput.clear();
        m_withRuntimeFolder = true;
        m_runtimeFolder.clear();
    }

    void cleanup()
    {
        if (m_primary) {
            m_primary->terminate();
            if (!m_primary->waitForFinished(kProcessWaitMs))
                m_primary->kill();
            m_primary->waitForFinished();
        }
        m_primary.reset();
    }

    // The second copy hands its URL to the first and quits with status 0;
    // the first takes it. A URL of another scheme, next to it, is dropped.
    void aSecondCopyHandsItsUrlToTheFirst()
    {
        startPrimary();
        const QString url = QStringLiteral("reelcask://open?library=1");
        const auto [status, output] = runSecondCopy({QStringLiteral("https://example.com/x"), url});
        QCOMPARE(status, 0);
        QVERIFY2(output.contains(QStringLiteral("중복 인스턴스 감지 (existing PID %1)")
                                     .arg(m_primary->processId())
                                     .toUtf8()),
                 output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains(("🔗 [App] URL 열기: " + url).toUtf8()), kProcessWaitMs);
        QVERIFY(!primaryOutput().contains("example.com"));
        QVERIFY(!output.contains("[Startup] 첫 화면"));
        QCOMPARE(m_primary->state(), QProcess::Running);
    }

    // Without URLs the second copy quits on its own, after its short wait;
    // with only foreign URLs it quits without handing anything over: the URL
    // the next copy brings is the only one the first copy sees.
    void aSecondCopyWithoutOwnUrlsQuitsAndHandsNothingOver()
    {
        startPrimary();
        QCOMPARE(runSecondCopy({}).first, 0);
        QCOMPARE(runSecondCopy({QStringLiteral("Reelcask://case"), QStringLiteral("file:///tmp/x")}).first, 0);
        QCOMPARE(runSecondCopy({QStringLiteral("reelcask://marker")}).first, 0);
        QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains("URL 열기: reelcask://marker"), kProcessWaitMs);
        QCOMPARE(QString::fromUtf8(primaryOutput()).count(QStringLiteral("URL 열기")), 1);
    }

    // A second copy on the same storage that another runtime folder keeps
    // off the first copy's channel (another session of the user, a home
    // shared over the network): it finds the storage held, and hands its
    // link to the copy that holds it over that copy's own channel; when that
    // copy cannot be reached (it runs on another machine), it quits saying
    // why, before it has read or written any store.
    void aSecondCopyOnTheSameStorageNeverRunsBesideTheFirst_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("the first copy reachable over its channel") << true;
        QTest::newRow("the storage held on another machine") << false;
    }
    void aSecondCopyOnTheSameStorageNeverRunsBesideTheFirst()
    {
        QFETCH(bool, reachable);
        int held = -1;
        if (reachable) {
            startPrimary();
        } else {
            QDir().mkpath(m_env->storageFolder());
            held = ::open(QFile::encodeName(m_env->storageFolder() + QStringLiteral("/storage.lock")).constData(),
                          O_RDWR | O_CREAT, 0600);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            const QByteArray holder = "pid 4242\nhost render-node-7\nchannel " + QFile::encodeName(m_tmp) + "/gone.sock\n";
            QCOMPARE(::write(held, holder.constData(), size_t(holder.size())), ssize_t(holder.size()));
        }
        const auto closeHeld = qScopeGuard([held] {
            if (held >= 0)
                ::close(held);
        });
        m_runtimeFolder = m_env->root() + QStringLiteral("/other-session");
        QDir().mkpath(m_runtimeFolder);
        QFile::setPermissions(m_runtimeFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString url = QStringLiteral("reelcask://open?library=2");
        const auto [status, output] = runSecondCopy({url});
        QVERIFY(!output.contains("[Startup] 첫 화면"));
        QVERIFY2(!output.contains("[Restore]"), output.constData());
        if (reachable) {
            QCOMPARE(status, 0);
            QVERIFY2(output.contains(QStringLiteral("중복 인스턴스 감지 (existing PID %1)").arg(m_primary->processId()).toUtf8()),
                     output.constData());
            QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains(("🔗 [App] URL 열기: " + url).toUtf8()), kProcessWaitMs);
            QCOMPARE(m_primary->state(), QProcess::Running);
        } else {
            QCOMPARE(status, 1);
            QVERIFY2(output.contains("같은 저장 폴더를 쓰고 있어 종료합니다: render-node-7 (4242)"), output.constData());
        }
    }

    // A socket file left behind by a copy that ended without closing it makes
    // no copy secondary: the next one takes the name over.
    void aLeftoverSocketFileDoesNotMakeACopySecondary()
    {
        {
            QFile leftover(socketPath());
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        startPrimary();
        QVERIFY(!primaryOutput().contains("중복 인스턴스"));
        const auto [status, output] = runSecondCopy({QStringLiteral("reelcask://after")});
        QCOMPARE(status, 0);
        QVERIFY(output.contains("중복 인스턴스 감지"));
        QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains("URL 열기: reelcask://after"), kProcessWaitMs);
    }

    // A logout or shutdown sends SIGTERM: the copy says so, makes the writes
    // its stores make at the end (the media folders' analysis checkpoint is
    // written then) and ends normally.
    void sigtermWritesWhatIsPendingAndEnds()
    {
        startPrimary();
        QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains("[Restore] 전체 완료"), kProcessWaitMs);
        const QString checkpoint = m_env->storageFolder() + QStringLiteral("/media_folder_analysis_checkpoint.json");
        QVERIFY(!QFileInfo::exists(checkpoint));

        ::kill(pid_t(m_primary->processId()), SIGTERM);
        QVERIFY(m_primary->waitForFinished(kProcessWaitMs));
        QCOMPARE(m_primary->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_primary->exitCode(), 0);
        QVERIFY2(primaryOutput().contains("🛑 [App] SIGTERM: "), primaryOutput().constData());
        QVERIFY2(primaryOutput().contains("[AnalysisCheckpoint] 앱 종료 시 동기 저장 완료"), primaryOutput().constData());
        QVERIFY(QFileInfo::exists(checkpoint));
    }

    // Without a runtime folder the socket goes in a folder of the user's own
    // in the cache folder, whatever another user left in the shared
    // temporary folder; only when that name and the one in the home folder
    // are both taken does the copy say so and quit instead of running
    // unguarded.
    void withoutARuntimeFolderACopyIsGuardedOrQuits_data()
    {
        QTest::addColumn<QString>("taken"); // "nothing", "the temporary folder's name", "cache and home"
        QTest::newRow("a folder of its own") << "nothing";
        QTest::newRow("another user's folder squatting the temporary folder's name") << "the temporary folder's name";
        QTest::newRow("links in its place in the cache and home folders") << "cache and home";
    }

    void withoutARuntimeFolderACopyIsGuardedOrQuits()
    {
        QFETCH(QString, taken);
        if (taken == QLatin1String("the temporary folder's name") && ::getuid() != 0)
            QSKIP("making a folder of another user needs root");
        m_withRuntimeFolder = false;
        const QString name = QStringLiteral("com.Quillmoor.reelcask-") + QString::number(::getuid());
        const QString cache = m_env->root() + QStringLiteral("/cache");
        const QString folder = cache + u'/' + name;
        const QString elsewhere = m_env->root() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        if (taken == QLatin1String("the temporary folder's name")) {
            const QString squatted = m_tmp + u'/' + name;
            QVERIFY(QDir().mkpath(squatted));
            QCOMPARE(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
        } else if (taken == QLatin1String("cache and home")) {
            QVERIFY(QDir().mkpath(cache));
            QVERIFY(QFile::link(elsewhere, folder));
            QVERIFY(QFile::link(elsewhere, m_env->root() + QStringLiteral("/home/.") + name));
        }

        if (taken != QLatin1String("cache and home")) {
            startPrimary();
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/com.Quillmoor.reelcask.") + QString::number(::getuid())));
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
            const auto [status, output] = runSecondCopy({});
            QCOMPARE(status, 0);
            QVERIFY2(output.contains("중복 인스턴스 감지"), output.constData());
            return;
        }
        const auto [status, output] = runSecondCopy({});
        QCOMPARE(status, 1);
        QVERIFY2(output.contains("⛔ [App] 단일 인스턴스 채널을 열 수 없어 종료합니다"), output.constData());
        QVERIFY(!output.contains("[Startup] 첫 화면"));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
