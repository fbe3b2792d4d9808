#include "StartWait.h"

#include <QtTest>

using namespace rc::bench;

// A benchmark's child watching a start looks again and again; each look
// below is one, the clock given. A wait that cannot end is what it must
// never do: a start that never reaches ready, or a queued sync that failed
// (the worker does not sync that path again), ends it with its reason.
class TestStartWait : public QObject
{
    Q_OBJECT

private slots:
    void eachLookDecides_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("ready");
        QTest::addColumn<bool>("workerRunning");
        QTest::addColumn<bool>("awaits");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<int>("verdict");
        const StartLimits limits;
        const QStringList none;
        const QStringList one{QStringLiteral("/Media 0/Projects/Feature 0.fcpbundle")};
        const auto v = [](StartVerdict verdict) { return int(verdict); };
        QTest::newRow("no ready yet") << 500.0 << -1.0 << false << true << none << v(StartVerdict::waiting);
        QTest::newRow("no ready at the limit") << limits.readyMs << -1.0 << false << false << none
                                               << v(StartVerdict::waiting);
        QTest::newRow("no ready past the limit") << limits.readyMs + 1 << -1.0 << false << false << none
                                                 << v(StartVerdict::notReady);
        QTest::newRow("no ready past the limit, the worker idle") << limits.readyMs + 1 << -1.0 << true << false
                                                                  << none << v(StartVerdict::notReady);
        QTest::newRow("ready, the worker not started") << 900.0 << 800.0 << false << false << none
                                                       << v(StartVerdict::waiting);
        QTest::newRow("ready, syncs queued") << 900.0 << 800.0 << true << true << none << v(StartVerdict::waiting);
        QTest::newRow("ready, in step") << 900.0 << 800.0 << true << false << none << v(StartVerdict::inStep);
        QTest::newRow("ready, every sync carried out, one failed") << 900.0 << 800.0 << true << false << one
                                                                   << v(StartVerdict::syncFailed);
        QTest::newRow("ready, one failed, others still queued") << 900.0 << 800.0 << true << true << one
                                                                << v(StartVerdict::waiting);
        QTest::newRow("ready, one failed, others queued past the limit") << limits.inStepMs + 1 << 800.0 << true
                                                                         << true << one
                                                                         << v(StartVerdict::notInStep);
        QTest::newRow("ready, never in step") << limits.inStepMs + 1 << 800.0 << true << true << none
                                              << v(StartVerdict::notInStep);
        QTest::newRow("ready late, in step at once") << limits.inStepMs + 1 << limits.readyMs + 1 << true << false
                                                     << none << v(StartVerdict::inStep);
    }
    void eachLookDecides()
    {
        QFETCH(double, now);
        QFETCH(double, ready);
        QFETCH(bool, workerRunning);
        QFETCH(bool, awaits);
        QFETCH(QStringList, failed);
        QFETCH(int, verdict);
        QCOMPARE(int(judgeStart(StartLimits{}, now, ready, workerRunning, awaits, failed)), verdict);
    }

    // What ends without figures says why, with its own exit code.
    void anEndWithoutFiguresSaysWhy()
    {
        const QStringList failed{QStringLiteral("/a"), QStringLiteral("/b")};
        QVERIFY(startVerdictText(StartVerdict::inStep, failed).isEmpty());
        QCOMPARE(startVerdictCode(StartVerdict::inStep), 0);
        QSet<int> codes;
        for (const StartVerdict verdict : {StartVerdict::notReady, StartVerdict::syncFailed, StartVerdict::notInStep}) {
            QVERIFY(!startVerdictText(verdict, failed).isEmpty());
            const int code = startVerdictCode(verdict);
            QVERIFY(code != 0 && code != 2); // 2 is the start's own failure
            codes.insert(code);
        }
        QCOMPARE(codes.size(), 3);
        QVERIFY(startVerdictText(StartVerdict::syncFailed, failed).contains(QStringLiteral("/a, /b")));
    }
};

QTEST_GUILESS_MAIN(TestStartWait)
#include "tst_startwait.moc"
