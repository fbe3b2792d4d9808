#include "core/MemoryAwareGate.h"
#include "support/FakeClock.h"
#include "support/FakeMemoryInfo.h"
#include "support/LogCapture.h"

#include <QtTest>

#include <optional>

using namespace rc;
using namespace std::chrono_literals;
using platform::MemoryPressure;

namespace {

constexpr quint64 GiB = test::FakeMemoryInfo::GiB;

QCoro::Task<> acquireInto(MemoryAwareGate *gate, CancellationToken token, std::optional<bool> *result)
{
    const bool admitted = co_await gate->acquire(token);
    *result = admitted;
}

QString failsafeLine(qint64 active)
{
    return QStringLiteral("⚠️ [MemoryAwareGate] failsafe 진행 (warning, active=%1)").arg(active);
}

} // namespace

class TestMemoryGate : public QObject
{
    Q_OBJECT

    // 16 GiB of physical memory, 8 GiB available, normal pressure; the scan
    // gate's limits (60 attempts, 1 fallback, 10 %).
    struct Fixture {
        test::FakeMemoryInfo memory{16 * GiB, 8 * GiB, MemoryPressure::normal};
        test::MemoryInfoOverride installed{memory};
        test::FakeClock clock;
        test::LogCapture log;
        MemoryAwareGate gate{60, 1, 0.1, clock};
    };

private slots:
    void admitsAtOnceWhenMemoryAllows()
    {
        Fixture f;
        std::optional<bool> result;
        acquireInto(&f.gate, CancellationToken::none(), &result);
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(f.gate.activeCount(), 1);
        QCOMPARE(f.clock.pendingSleepers(), 0);
        QVERIFY(f.log.lines().isEmpty());
    }

    void fallsBackOnTheSixtiethAttempt_data()
    {
        QTest::addColumn<int>("pressure");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<quint64>("available");
        QTest::newRow("warning pressure, plenty of memory") << int(MemoryPressure::warning) << true << 8 * GiB;
        QTest::newRow("normal pressure, one byte short")
            << int(MemoryPressure::normal) << true << quint64(1717986918 - 1);
        QTest::newRow("normal pressure, statistics unreadable") << int(MemoryPressure::normal) << false << 8 * GiB;
    }

    void fallsBackOnTheSixtiethAttempt()
    {
        QFETCH(int, pressure);
        QFETCH(bool, readable);
        QFETCH(quint64, available);
        Fixture f;
        f.memory.setPressure(MemoryPressure(pressure));
        f.memory.setAvailableMemoryBytes(available);
        if (!readable)
            f.memory.setAvailableMemoryUnreadable();

        std::optional<bool> result;
        acquireInto(&f.gate, CancellationToken::none(), &result);
        f.clock.advance(29499ms); // 58 sleeps: attempt 59
        QVERIFY(!result);
        QVERIFY(f.log.lines().isEmpty());
        f.clock.advance(1ms); // 59th sleep: attempt 60
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(f.log.lines(), QStringList{failsafeLine(0)});
        QCOMPARE(f.gate.activeCount(), 1);
    }

    void fallbackAdmitsOneTaskAtATime()
    {
        Fixture f;
        f.memory.setPressure(MemoryPressure::warning);
        std::optional<bool> first, second;
        acquireInto(&f.gate, CancellationToken::none(), &first);
        f.clock.advance(29500ms);
        QCOMPARE(first, std::optional<bool>(true));

        acquireInto(&f.gate, CancellationToken::none(), &second);
        f.clock.advance(120s);
        QVERIFY(!second);
        QCOMPARE(f.log.lines().size(), 1);

        f.gate.release();
        f.clock.advance(500ms); // the next pass sees the gate free
        QCOMPARE(second, std::optional<bool>(true));
        QCOMPARE(f.log.lines(), (QStringList{failsafeLine(0), failsafeLine(0)}));
        QCOMPARE(f.gate.activeCount(), 1);
    }

    // Critical pressure admits nobody, logs every 120 attempts, and the task
    // admitted once it falls logs how long it waited.
    void criticalPressureWaitsUntilItFalls_data()
    {
        QTest::addColumn<int>("fallsTo");
        QTest::addColumn<QStringList>("linesAfter");
        const QString resumed = QStringLiteral("🟢 [MemoryAwareGate] critical pressure 해제, 진행 재개 (대기 120.0초)");
        QTest::newRow("to normal with enough memory") << int(MemoryPressure::normal) << QStringList{resumed};
        // Under warning the attempt number has moved on to 241 when the fallback admits.
        QTest::newRow("to warning, where the fallback applies")
            << int(MemoryPressure::warning)
            << QStringList{failsafeLine(0),
                           QStringLiteral("🟢 [MemoryAwareGate] critical pressure 해제, 진행 재개 (대기 120.5초)")};
    }

    void criticalPressureWaitsUntilItFalls()
    {
        QFETCH(int, fallsTo);
        QFETCH(QStringList, linesAfter);
        Fixture f;
        f.memory.setPressure(MemoryPressure::critical);
        std::optional<bool> result;
        acquireInto(&f.gate, CancellationToken::none(), &result);

        f.clock.advance(59499ms);
        QVERIFY(f.log.lines().isEmpty());
        f.clock.advance(1ms); // attempt 120
        const QString critical60 =
            QStringLiteral("🔴 [MemoryAwareGate] critical pressure 대기 60초 경과 (가용 8192 MB / 필요 1638 MB, active=0)");
        QCOMPARE(f.log.lines(), QStringList{critical60});
        f.clock.advance(60s); // up to 120 s: attempt 240 logs again
        QCOMPARE(f.log.lines(),
                 (QStringList{critical60, QStringLiteral("🔴 [MemoryAwareGate] critical pressure 대기 120초 경과 "
                                                         "(가용 8192 MB / 필요 1638 MB, active=0)")}));
        QVERIFY(!result);
        QCOMPARE(f.gate.activeCount(), 0);

        f.log.clear();
        f.memory.setPressure(MemoryPressure(fallsTo));
        f.clock.advance(500ms);
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(f.log.lines(), linesAfter);
    }

    void shortCriticalWaitLogsNothing()
    {
        Fixture f;
        f.memory.setPressure(MemoryPressure::critical);
        std::optional<bool> result;
        acquireInto(&f.gate, CancellationToken::none(), &result);
        f.clock.advance(30s); // past the fallback attempt: no fallback under critical
        QVERIFY(!result);
        f.memory.setPressure(MemoryPressure::normal);
        f.clock.advance(500ms);
        QCOMPARE(result, std::optional<bool>(true));
        QVERIFY(f.log.lines().isEmpty());
    }

    void cancelledWaitReturnsFalseAndHoldsNothing()
    {
        Fixture f;
        std::optional<bool> holder, waiter;
        acquireInto(&f.gate, CancellationToken::none(), &holder); // admitted normally
        f.memory.setPressure(MemoryPressure::warning);
        CancellationToken token;
        acquireInto(&f.gate, token, &waiter);
        f.clock.advance(5s);
        token.cancel();
        test::drainEvents(); // the sleep ends early; the next pass sees the token
        QCOMPARE(waiter, std::optional<bool>(false));
        QCOMPARE(f.gate.activeCount(), 1);
        f.clock.advance(60s);
        QVERIFY(f.log.lines().isEmpty());
    }

    void releaseNeverGoesBelowZero()
    {
        Fixture f;
        f.gate.release();
        QCOMPARE(f.gate.activeCount(), 0);
        std::optional<bool> result;
        acquireInto(&f.gate, CancellationToken::none(), &result);
        f.gate.release();
        f.gate.release();
        QCOMPARE(f.gate.activeCount(), 0);
    }

    void requiredBytesAreTheTruncatedShare_data()
    {
        QTest::addColumn<quint64>("physical");
        QTest::addColumn<double>("share");
        QTest::addColumn<quint64>("required");
        QTest::newRow("scan gate, 16 GiB") << 16 * GiB << 0.1 << quint64(1717986918);
        QTest::newRow("analysis gate, 16 GiB") << 16 * GiB << 0.15 << quint64(2576980377);
        QTest::newRow("no physical memory known") << quint64(0) << 0.1 << quint64(0);
    }

    void requiredBytesAreTheTruncatedShare()
    {
        QFETCH(quint64, physical);
        QFETCH(double, share);
        QFETCH(quint64, required);
        test::FakeMemoryInfo memory(physical);
        test::MemoryInfoOverride installed(memory);
        test::FakeClock clock;
        MemoryAwareGate gate(60, 1, share, clock);
        QCOMPARE(gate.requiredAvailableBytes(), required);
    }
};

QTEST_GUILESS_MAIN(TestMemoryGate)
#include "tst_memorygate.moc"
