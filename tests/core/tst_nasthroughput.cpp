#include "core/NASHostThroughputRegistry.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using Policy = NASHostThroughputRegistry::Policy;

namespace {

struct Sample {
    qint64 ms; // since the first report
    qint64 count;
};
using Samples = QList<Sample>;

const QDateTime t0(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
const QString host = QStringLiteral("nas.local");

void feed(NASHostThroughputRegistry &registry, const Samples &samples)
{
    for (const Sample &s : samples)
        registry.recordSample(host, s.count, t0.addMSecs(s.ms));
}

QString switchLine(const char *from, const char *to, const char *smoothed)
{
    return QStringLiteral("📡 [Throughput] host=nas.local policy %1 → %2 (smoothed=%3 files/sec)")
        .arg(QLatin1String(from), QLatin1String(to), QLatin1String(smoothed));
}

} // namespace

Q_DECLARE_METATYPE(Samples)

class TestNasThroughput : public QObject
{
    Q_OBJECT

private slots:
    void measuresSmoothedRate_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<double>("smoothed");
        QTest::addColumn<qint64>("lastFileCount");
        QTest::newRow("first report measures nothing") << Samples{{0, 500}} << 0.0 << qint64(0);
        QTest::newRow("report 0.3 s later measures nothing") << Samples{{0, 0}, {300, 100}} << 0.0 << qint64(0);
        QTest::newRow("100 then 40 files/s blend to 82") << Samples{{0, 0}, {1000, 100}, {2000, 140}} << 82.0
                                                         << qint64(140);
        QTest::newRow("first count is not kept") << Samples{{0, 500}, {1000, 600}} << 600.0 << qint64(600);
        QTest::newRow("lower count gives no new files")
            << Samples{{0, 0}, {1000, 100}, {2000, 50}} << 70.0 << qint64(50);
        QTest::newRow("smoothed 0 is replaced by the next raw rate")
            << Samples{{0, 0}, {1000, 0}, {2000, 100}} << 100.0 << qint64(100);
        QTest::newRow("a skipped report does not move the sample time")
            << Samples{{0, 0}, {1000, 100}, {1200, 300}, {2000, 300}} << 130.0 << qint64(300);
        QTest::newRow("rate is per second of elapsed time") << Samples{{0, 0}, {2500, 100}} << 40.0 << qint64(100);
    }

    void measuresSmoothedRate()
    {
        QFETCH(Samples, samples);
        QFETCH(double, smoothed);
        QFETCH(qint64, lastFileCount);
        NASHostThroughputRegistry registry;
        feed(registry, samples);
        const auto state = registry.hostState(host);
        QVERIFY(state);
        QCOMPARE(state->startTime, t0);
        QVERIFY(qAbs(state->smoothedFilesPerSec - smoothed) < 1e-9);
        QCOMPARE(state->lastFileCount, lastFileCount);
        QCOMPARE(state->policy, Policy::standard);
    }

    void slowHostIsThrottledOnlyAfterSettling()
    {
        NASHostThroughputRegistry registry;
        test::LogCapture log;
        for (int second = 0; second <= 7; ++second)
            registry.recordSample(host, 30 * second, t0.addSecs(second));
        QCOMPARE(registry.policy(host), Policy::standard);
        QVERIFY(log.lines().isEmpty());

        registry.recordSample(host, 30 * 8, t0.addSecs(8));
        QCOMPARE(registry.policy(host), Policy::throttled);
        for (int second = 9; second <= 20; ++second)
            registry.recordSample(host, 30 * second, t0.addSecs(second));
        QCOMPARE(registry.policy(host), Policy::throttled);
        QCOMPARE(log.lines(), QStringList{switchLine("standard", "throttled", "30.0")});
    }

    // Below 50 throttles, above 200 restores; 50 to 200 keeps what the host had.
    // One sample spanning the 8 s settling time sets the smoothed rate exactly.
    void policyHasHysteresis_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<int>("policy");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("49.5 files/s throttles") << Samples{{0, 0}, {8000, 396}} << int(Policy::throttled)
                                                << QStringList{switchLine("standard", "throttled", "49.5")};
        QTest::newRow("exactly 50 keeps standard") << Samples{{0, 0}, {8000, 400}} << int(Policy::standard)
                                                   << QStringList{};
        QTest::newRow("150 keeps standard") << Samples{{0, 0}, {8000, 1200}} << int(Policy::standard)
                                            << QStringList{};
        const QString throttled = switchLine("standard", "throttled", "0.0");
        QTest::newRow("throttled host at 150 stays throttled")
            << Samples{{0, 0}, {8000, 0}, {9000, 150}} << int(Policy::throttled) << QStringList{throttled};
        QTest::newRow("throttled host at exactly 200 stays throttled")
            << Samples{{0, 0}, {8000, 0}, {9000, 200}} << int(Policy::throttled) << QStringList{throttled};
        QTest::newRow("throttled host above 200 turns standard")
            << Samples{{0, 0}, {8000, 0}, {9000, 201}} << int(Policy::standard)
            << QStringList{throttled, switchLine("throttled", "standard", "201.0")};
        QTest::newRow("nothing switches before 8 s")
            << Samples{{0, 0}, {7999, 0}} << int(Policy::standard) << QStringList{};
    }

    void policyHasHysteresis()
    {
        QFETCH(Samples, samples);
        QFETCH(int, policy);
        QFETCH(QStringList, lines);
        NASHostThroughputRegistry registry;
        test::LogCapture log;
        feed(registry, samples);
        QCOMPARE(registry.policy(host), Policy(policy));
        QCOMPARE(log.lines(), lines);
    }

    void hostsAreMeasuredApart()
    {
        NASHostThroughputRegistry registry;
        QCOMPARE(registry.policy(QStringLiteral("unknown")), Policy::standard);
        QVERIFY(!registry.hostState(QStringLiteral("unknown")));

        feed(registry, {{0, 0}, {8000, 0}});
        QCOMPARE(registry.policy(host), Policy::throttled);
        // A host first seen later settles on its own clock.
        registry.recordSample(QStringLiteral("other"), 0, t0.addSecs(8));
        registry.recordSample(QStringLiteral("other"), 0, t0.addSecs(12));
        QCOMPARE(registry.policy(QStringLiteral("other")), Policy::standard);

        // Canonically equivalent names are one host.
        const QString composed = QStringLiteral("caf\u00e9");
        const QString decomposed = QStringLiteral("cafe\u0301");
        registry.recordSample(composed, 0, t0);
        registry.recordSample(decomposed, 100, t0.addSecs(1));
        QCOMPARE(registry.hostState(composed)->smoothedFilesPerSec, 100.0);
    }
};

QTEST_GUILESS_MAIN(TestNasThroughput)
#include "tst_nasthroughput.moc"
