#include "core/ThroughputEstimator.h"

#include <QtTest>

using namespace rc;

namespace {

const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

QDateTime at(double seconds)
{
    return start.addMSecs(qint64(seconds * 1000));
}

// An estimator fed steady reports of `rate` bytes per second, one a second.
PaceEMAThroughputEstimator steady(double rate, int reports)
{
    PaceEMAThroughputEstimator estimator(start);
    for (int i = 0; i < reports; ++i)
        estimator.record(qint64(rate * i), at(i));
    return estimator;
}

} // namespace

class TestThroughput : public QObject
{
    Q_OBJECT

private slots:
    void theFirstReportOnlySetsTheBaseline()
    {
        PaceEMAThroughputEstimator estimator(start);
        estimator.record(5000, at(1));
        QCOMPARE(estimator.sampleCount(), 0);
        QCOMPARE(estimator.lastBytes(), std::optional<qint64>(5000));
        QCOMPARE(estimator.lastTime(), std::optional(at(1)));
        QCOMPARE(estimator.estimatedBytesPerSecond(), 0.0);
    }

    void theRateIsTheRatioOfTheAverages()
    {
        PaceEMAThroughputEstimator estimator(start);
        estimator.record(0, at(0));
        estimator.record(1000000, at(1));
        QCOMPARE(estimator.sampleCount(), 1);
        QCOMPARE(estimator.estimatedBytesPerSecond(), 1000000.0);
        estimator.record(1500000, at(3));
        const double expected = (0.033 * 500000 + 0.967 * 33000) / (0.033 * 2 + 0.967 * 0.033);
        QVERIFY(qAbs(estimator.estimatedBytesPerSecond() - expected) < 1e-6);
        QVERIFY(qAbs(estimator.estimatedBytesPerSecond() - 494439) < 1);
    }

    void reportsThatAddNothingOnlyMoveTheBaseline_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<double>("seconds");
        QTest::newRow("fewer bytes than before") << qint64(400) << 2.0;
        QTest::newRow("the same bytes") << qint64(1000) << 2.0;
        QTest::newRow("the same instant") << qint64(3000) << 1.0;
    }

    void reportsThatAddNothingOnlyMoveTheBaseline()
    {
        QFETCH(qint64, bytes);
        QFETCH(double, seconds);
        PaceEMAThroughputEstimator estimator(start);
        estimator.record(0, at(0));
        estimator.record(1000, at(1));
        const double rate = estimator.estimatedBytesPerSecond();
        estimator.record(bytes, at(seconds));
        QCOMPARE(estimator.sampleCount(), 1);
        QCOMPARE(estimator.estimatedBytesPerSecond(), rate);
        QCOMPARE(estimator.lastBytes(), std::optional(bytes));
        QCOMPARE(estimator.lastTime(), std::optional(at(seconds)));
    }

    void noEstimateBeforeThreeSamplesAndThreeSeconds()
    {
        // Five samples within two seconds of the start.
        PaceEMAThroughputEstimator estimator(start);
        for (int i = 0; i <= 5; ++i)
            estimator.record(100000 * i, at(0.4 * i));
        QCOMPARE(estimator.sampleCount(), 5);
        QCOMPARE(estimator.remainingSeconds(1000000, at(2)), std::nullopt);
        QVERIFY(estimator.remainingSeconds(1000000, at(3)).has_value());

        const auto tooFew = steady(10000, 3); // two samples
        QCOMPARE(tooFew.remainingSeconds(1000, at(10)), std::nullopt);
    }

    void theEstimateUsesARateFloorAndACeiling_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("at 500 B/s the floor of 1024 applies")
            << 500.0 << qint64(10000) << std::optional(10000.0 / 1024);
        QTest::newRow("at 1 MB/s") << 1e6 << qint64(5000000) << std::optional(5.0);
        QTest::newRow("beyond 100 hours gives nothing") << 1024.0 << qint64(1000000000000) << std::optional<double>();
    }

    void theEstimateUsesARateFloorAndACeiling()
    {
        QFETCH(double, rate);
        QFETCH(qint64, remaining);
        QFETCH(std::optional<double>, expected);
        const auto estimator = steady(rate, 6);
        QVERIFY(qAbs(estimator.estimatedBytesPerSecond() - rate) < 1e-6);
        const auto estimate = estimator.remainingSeconds(remaining, at(6));
        QCOMPARE(estimate.has_value(), expected.has_value());
        if (expected)
            QVERIFY(qAbs(*estimate - *expected) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestThroughput)
#include "tst_throughput.moc"
