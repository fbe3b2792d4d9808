// The progress the one page 3 run publishes, paced, with the run's part
// built alone on a fake clock.
#include "pages/management/Page3TransferActivity.h"
#include "support/FakeClock.h"

#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3TransferActivity : public QObject
{
    Q_OBJECT

private slots:
    void progressIsPaced()
    {
        FakeClock clock;
        Page3TransferActivity activity({clock, {}, {}});
        QSignalSpy published(&activity.activityState(), &TransferActivityState::activeTransferStateChanged);
        activity.beginTransferActivity(QUuid::createUuid(), "Out", 10000);
        QCOMPARE(published.size(), 1);
        activity.reportTransferProgress(10, 10000, "a.mov"); // the first one goes through
        QCOMPARE(published.size(), 2);
        clock.advance(50ms);
        activity.reportTransferProgress(50, 10000, "a.mov"); // 0.4 % within 0.1 s: dropped
        QCOMPARE(published.size(), 2);
        activity.reportTransferProgress(200, 10000, "a.mov"); // 1.9 % since the last: shown
        QCOMPARE(published.size(), 3);
        clock.advance(99ms);
        activity.reportTransferProgress(250, 10000, "b.mov");
        QCOMPARE(published.size(), 3);
        clock.advance(1ms);
        activity.reportTransferProgress(260, 10000, "b.mov"); // 0.1 s later: shown
        QCOMPARE(published.size(), 4);
        activity.reportTransferProgress(10000, 10000, "b.mov"); // the end always shows
        QCOMPARE(published.size(), 5);
        const ActiveTransferState state = *activity.activityState().activeTransferState();
        QCOMPARE(state.progress, 1.0);
        QCOMPARE(state.currentFileName, QStringLiteral("b.mov"));
        activity.resetTransferActivity();
        QVERIFY(!activity.activityState().activeTransferState());
    }
};

QTEST_GUILESS_MAIN(TestPage3TransferActivity)
#include "tst_page3transferactivity.moc"
