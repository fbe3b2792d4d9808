#include "platform/LinuxMemoryInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rc::platform;

Q_DECLARE_METATYPE(MemoryPressure)

namespace {

const QByteArray meminfoFixture = "MemTotal:       16314372 kB\n"
                                  "MemFree:         1523700 kB\n"
                                  "MemAvailable:    9021860 kB\n"
                                  "Buffers:          412120 kB\n"
                                  "Cached:          7341196 kB\n"
                                  "Active:          8212340 kB\n"
                                  "Inactive:        4933516 kB\n"
                                  "Active(anon):    5217512 kB\n"
                                  "Inactive(anon):   204340 kB\n"
                                  "HugePages_Total:       0\n";

QByteArray psi(const char *some, const char *full)
{
    return QByteArray("some avg10=") + some + " avg60=1.00 avg300=0.50 total=123456\n" + "full avg10=" + full
         + " avg60=0.20 avg300=0.10 total=4567\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestMemoryInfo : public QObject
{
    Q_OBJECT

private slots:
    void parsesFreePlusInactive_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<std::optional<quint64>>("expected");
        QTest::newRow("typical") << meminfoFixture << std::optional<quint64>((1523700ull + 4933516ull) * 1024);
        QTest::newRow("inactive(anon) is not inactive")
            << QByteArray("MemFree: 10 kB\nInactive(anon): 5 kB\n") << std::optional<quint64>();
        QTest::newRow("no MemFree") << QByteArray("Inactive: 5 kB\n") << std::optional<quint64>();
        QTest::newRow("not a number") << QByteArray("MemFree: lots kB\nInactive: 5 kB\n") << std::optional<quint64>();
        QTest::newRow("other unit") << QByteArray("MemFree: 10 MB\nInactive: 5 kB\n") << std::optional<quint64>();
        QTest::newRow("absurdly large") << QByteArray("MemFree: 99999999999999999999 kB\nInactive: 5 kB\n")
                                        << std::optional<quint64>();
        QTest::newRow("empty") << QByteArray() << std::optional<quint64>();
    }
    void parsesFreePlusInactive()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(std::optional<quint64>, expected);
        QCOMPARE(LinuxMemoryInfo::parseAvailableBytes(meminfo), expected);
    }

    void parsesPressureLevels_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<MemoryPressure>("expected");
        QTest::newRow("idle") << psi("0.00", "0.00") << MemoryPressure::normal;
        QTest::newRow("some just below warning") << psi("9.99", "0.00") << MemoryPressure::normal;
        QTest::newRow("some at warning") << psi("10.00", "0.00") << MemoryPressure::warning;
        QTest::newRow("heavy some, full below critical") << psi("75.00", "19.99") << MemoryPressure::warning;
        QTest::newRow("full at critical") << psi("25.00", "20.00") << MemoryPressure::critical;
        QTest::newRow("full alone rules") << psi("0.00", "40.00") << MemoryPressure::critical;
        QTest::newRow("no full line") << QByteArray("some avg10=12.00 avg60=0 avg300=0 total=1\n")
                                      << MemoryPressure::warning;
        QTest::newRow("not numbers") << psi("nan", "inf") << MemoryPressure::normal;
        QTest::newRow("garbage") << QByteArray("\x01\x02 avg10=99\n") << MemoryPressure::normal;
        QTest::newRow("empty (no PSI)") << QByteArray() << MemoryPressure::normal;
    }
    void parsesPressureLevels()
    {
        QFETCH(QByteArray, text);
        QFETCH(MemoryPressure, expected);
        QCOMPARE(LinuxMemoryInfo::parsePressure(text), expected);
    }

    void readsTheGivenFiles()
    {
        QTemporaryDir dir;
        const QString meminfo = dir.filePath("meminfo");
        const QString pressure = dir.filePath("memory");
        writeFile(meminfo, meminfoFixture);
        writeFile(pressure, psi("12.00", "1.00"));
        const LinuxMemoryInfo info(meminfo, pressure);
        QCOMPARE(info.availableMemoryBytes(), std::optional<quint64>((1523700ull + 4933516ull) * 1024));
        QCOMPARE(info.pressure(), MemoryPressure::warning);

        const LinuxMemoryInfo missing(dir.filePath("no-meminfo"), dir.filePath("no-pressure"));
        QCOMPARE(missing.availableMemoryBytes(), std::nullopt);
        QCOMPARE(missing.pressure(), MemoryPressure::normal);
    }

    void theRealMachineAnswers()
    {
        const LinuxMemoryInfo info;
        QVERIFY(info.physicalMemoryBytes() > 0);
        const auto available = info.availableMemoryBytes();
        QVERIFY(available);
        QVERIFY(*available <= info.physicalMemoryBytes());
        info.pressure(); // whatever the level, reading it must not fail
    }
};

QTEST_GUILESS_MAIN(TestMemoryInfo)
#include "tst_memoryinfo.moc"
