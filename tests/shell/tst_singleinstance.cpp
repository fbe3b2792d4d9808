#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

// Runs the application twice in a temporary home, the way a user double-
// clicks it or opens one of its links while it runs.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<rc::test::TestEnvironment> m_env;
    QString m_tmp;
    std::unique_ptr<QProcess> m_primary;
    QByteArray m_primaryOutput;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The socket lives in the temporary folder: each test its own.
        env.insert(QStringLiteral("TMPDIR"), m_tmp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp);
        env.insert(QStringLiteral("HOME"), m_env->root() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_env->dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->configHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_env->root() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), m_env->volumesFolder());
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
        QVERIFY(m_primary->waitForStarted());
        // Listening before the window shows: its first paint is the marker.
        QTRY_VERIFY_WITH_TIMEOUT(primaryOutput().contains("[Startup] 첫 화면 그리기"), 15000);
    }

    // Runs a second copy to its end: its exit status and what it printed.
    std::pair<int, QByteArray> runSecondCopy(const QStringList &arguments)
    {
        auto second = launch(arguments);
        if (!second->waitForFinished(10000)) {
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
    }

    void cleanup()
    {
        if (m_primary) {
            m_primary->terminate();
            if (!m_primary->waitForFinished(5000))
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
        QTRY_VERIFY(primaryOutput().contains(("🔗 [App] URL 열기: " + url).toUtf8()));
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
        QTRY_VERIFY(primaryOutput().contains("URL 열기: reelcask://marker"));
        QCOMPARE(QString::fromUtf8(primaryOutput()).count(QStringLiteral("URL 열기")), 1);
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
        QTRY_VERIFY(primaryOutput().contains("URL 열기: reelcask://after"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
