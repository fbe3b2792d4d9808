#include "model/ActiveTransferState.h"

#include <QtTest>

using namespace rc;

class TestActiveTransferState : public QObject
{
    Q_OBJECT

    const QUuid m_destination = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const QDateTime m_start = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

    ActiveTransferState base() const
    {
        return ActiveTransferState::started(m_destination, QStringLiteral("Drive/Exports"), 1000, m_start);
    }

private slots:
    void freshStateHasNoEstimate()
    {
        const ActiveTransferState s = base();
        QCOMPARE(s.destinationId, m_destination);
        QCOMPARE(s.folderName, QStringLiteral("Drive/Exports"));
        QCOMPARE(s.totalBytes, 1000);
        QCOMPARE(s.progress, 0.0);
        QCOMPARE(s.completedBytes, 0);
        QCOMPARE(s.bytesPerSecond, 0.0);
        QVERIFY(s.currentFileName.isEmpty());
        QVERIFY(!s.etaSeconds);
        QVERIFY(!s.etaAnchorAt);
        QCOMPARE(s.startedAt, m_start);
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("expected");
        QTest::newRow("half") << qint64(500) << qint64(1000) << 0.5;
        QTest::newRow("empty run stays at zero") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("empty run with growing bytes") << qint64(4096) << qint64(0) << 0.0;
        QTest::newRow("negative total") << qint64(10) << qint64(-1) << 0.0;
        QTest::newRow("done") << qint64(1000) << qint64(1000) << 1.0;
    }
    void progress()
    {
        QFETCH(qint64, completed);
        QFETCH(qint64, total);
        QFETCH(double, expected);
        const ActiveTransferState s = base().reported(completed, total, QStringLiteral("a.mov"), 10, {}, {});
        QCOMPARE(s.progress, expected);
        QCOMPARE(s.completedBytes, completed);
        QCOMPARE(s.totalBytes, total);
        QCOMPARE(s.startedAt, m_start);
    }

    void equality_data()
    {
        QTest::addColumn<ActiveTransferState>("a");
        QTest::addColumn<ActiveTransferState>("b");
        QTest::addColumn<bool>("equal");
        const ActiveTransferState s = base();
        ActiveTransferState anchored = s;
        anchored.etaAnchorAt = m_start.addSecs(5);
        ActiveTransferState withEta = s;
        withEta.etaSeconds = 12.5;
        ActiveTransferState otherInstant = s;
        otherInstant.startedAt = m_start.toTimeZone(QTimeZone("Asia/Seoul"));
        ActiveTransferState otherRate = s;
        otherRate.bytesPerSecond = 1;
        QTest::newRow("identical, both estimates absent") << s << ActiveTransferState(s) << true;
        QTest::newRow("anchor absent vs present") << s << anchored << false;
        QTest::newRow("eta absent vs present") << s << withEta << false;
        QTest::newRow("same instant in another zone") << s << otherInstant << true;
        QTest::newRow("different rate") << s << otherRate << false;
    }
    void equality()
    {
        QFETCH(ActiveTransferState, a);
        QFETCH(ActiveTransferState, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
    }
};

QTEST_GUILESS_MAIN(TestActiveTransferState)
#include "tst_activetransferstate.moc"
