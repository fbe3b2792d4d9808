#include "bootstrap/FirstPaintGates.h"
#include "support/FakeClock.h"

#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;

namespace {

double referenceSeconds(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch() - QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch())
           / 1000.0;
}

} // namespace

class TestFirstPaintGates : public QObject
{
    Q_OBJECT

private slots:
    void activationsCountAndTheWindowNeverShrinks_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("expectedEndAfterFirst"); // seconds after the first activation
        QTest::newRow("shorter window later keeps the first end") << 1.0 << 200 << 0.8 << 1.0;
        QTest::newRow("longer window later extends it") << 1.0 << 0 << 1.5 << 1.5;
        QTest::newRow("zero duration leaves it") << 1.0 << 100 << 0.0 << 1.0;
        QTest::newRow("negative duration leaves it") << 1.0 << 100 << -5.0 << 1.0;
        QTest::newRow("after the window closed a new one opens") << 0.8 << 2000 << 1.0 << 3.0;
    }

    void activationsCountAndTheWindowNeverShrinks()
    {
        QFETCH(double, first);
        QFETCH(int, gapMs);
        QFETCH(double, second);
        QFETCH(double, expectedEndAfterFirst);
        test::FakeClock clock;
        Page3FirstPaintGate gate(clock);
        QCOMPARE(gate.token(), 0);
        QCOMPARE(gate.activeUntil(), 0.0);
        const double start = referenceSeconds(clock.now());
        const qint64 startMs = clock.monotonicMs();

        QCOMPARE(gate.activate(QStringLiteral("Page3 tab selected"), first), 1);
        clock.advance(std::chrono::milliseconds(gapMs));
        QCOMPARE(gate.activate(QStringLiteral("Page3 load: Lib.fcpbundle"), second), 2);

        QCOMPARE(gate.token(), 2);
        QCOMPARE(gate.reason(), QStringLiteral("Page3 load: Lib.fcpbundle"));
        QVERIFY(qAbs(gate.activeUntil() - (start + expectedEndAfterFirst)) < 1e-6);
        QCOMPARE(gate.managementActiveUntilMs(), startMs + qint64(expectedEndAfterFirst * 1000));
    }

    void theThreeGatesAreSeparate()
    {
        test::FakeClock clock;
        Page1FirstPaintGate page1(clock);
        Page2FirstPaintGate page2(clock);
        Page3FirstPaintGate page3(clock);
        QCOMPARE(page2.activate(page2TabSelectedReason(), Page2FirstPaintGate::kTabSelectedDuration), 1);
        QCOMPARE(page2.activate(page2TabSelectedReason(), Page2FirstPaintGate::kTabSelectedDuration), 2);
        QCOMPARE(page1.token(), 0);
        QCOMPARE(page3.token(), 0);
        QCOMPARE(page1.librariesActiveUntilMs(), 0);
        QCOMPARE(page1.activate(page1CacheHitReason(QString()), Page1FirstPaintGate::kCacheHitDuration), 1);
        QCOMPARE(page1.librariesActiveUntilMs(), clock.monotonicMs() + 800);
        QCOMPARE(page3.managementActiveUntilMs(), 0);
    }

    void theSharedGatesAreWhatTheIndexGivesWayTo()
    {
        Page3FirstPaintGate &page3 = Page3FirstPaintGate::shared();
        Page1FirstPaintGate &page1 = Page1FirstPaintGate::shared();
        QCOMPARE(managementFirstPaintGateView(), static_cast<ManagementFirstPaintGateView *>(&page3));
        QCOMPARE(librariesFirstPaintGateView(), static_cast<LibrariesFirstPaintGateView *>(&page1));
        Page2FirstPaintGate &page2 = Page2FirstPaintGate::shared();
        QCOMPARE(mediaFoldersFirstPaintGateView(), static_cast<MediaFoldersFirstPaintGateView *>(&page2));
    }

    void reasonsNameTheLibrary_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cache hit") << page1CacheHitReason(QStringLiteral("/Volumes/Work/Trip.fcpbundle"))
                                   << "Page1 cache hit: Trip.fcpbundle";
        QTest::newRow("cache hit, folder form") << page1CacheHitReason(QStringLiteral("/Volumes/Work/Trip.fcpbundle/"))
                                                << "Page1 cache hit: Trip.fcpbundle";
        QTest::newRow("cache hit, nothing selected") << page1CacheHitReason(QString()) << "Page1 cache hit: ?";
        QTest::newRow("page 3 load") << page3LoadReason(QStringLiteral("/Users/me/Movies/Trip 2.fcpbundle"))
                                     << "Page3 load: Trip 2.fcpbundle";
        QTest::newRow("page 2 tab") << page2TabSelectedReason() << "Page2 tab selected";
        QTest::newRow("page 3 tab") << page3TabSelectedReason() << "Page3 tab selected";
    }

    void reasonsNameTheLibrary()
    {
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        QCOMPARE(reason, expected);
    }
};

QTEST_GUILESS_MAIN(TestFirstPaintGates)
#include "tst_firstpaintgates.moc"
