#include "relink/RelinkActivityState.h"

#include "support/FakeClock.h"

#include <QTest>

#include <memory>

using namespace rc;
using namespace std::chrono_literals;

namespace {

using Reports = QList<std::pair<qint64, qint64>>;

// Records the relink run's reports (the link-status run shares the code and
// is checked once for its own fields).
struct Recorder {
    Reports relink;
    Reports linkStatus;
    void attach(RelinkActivityState &state)
    {
        state.setOnRelinkProgressUpdate([this](qint64 done, qint64 total, const QString &) { relink.append({done, total}); });
        state.setOnLinkStatusProgressUpdate([this](qint64 done, qint64 total, const QString &) { linkStatus.append({done, total}); });
    }
};

} // namespace

class RelinkActivityTest : public QObject
{
    Q_OBJECT

private slots:
    void aBurstReportsOnceWhenTheWindowEnds()
    {
        test::FakeClock clock;
        RelinkActivityState state(clock);
        Recorder recorder;
        recorder.attach(state);

        state.beginRelinkProgress(50);
        for (int i = 0; i < 30; ++i)
            state.relinkItemCompleted();
        QCOMPARE(recorder.relink, (Reports{{0, 50}}));
        clock.advance(99ms);
        test::drainEvents();
        QCOMPARE(recorder.relink.size(), 1);
        clock.advance(1ms);
        test::drainEvents();
        QCOMPARE(recorder.relink, (Reports{{0, 50}, {30, 50}}));
        QVERIFY(!state.hasRelinkThrottleTask());

        // The next item opens the next window.
        state.relinkItemCompleted();
        QVERIFY(state.hasRelinkThrottleTask());
        clock.advance(100ms);
        test::drainEvents();
        QCOMPARE(recorder.relink.last(), (std::pair<qint64, qint64>{31, 50}));
        QVERIFY(recorder.linkStatus.isEmpty());
    }

    void flushReportsAtOnceAndDropsTheWaitingReport()
    {
        test::FakeClock clock;
        RelinkActivityState state(clock);
        Recorder recorder;
        recorder.attach(state);
        state.beginLinkStatusProgress(3);
        state.linkStatusItemCompleted();
        state.linkStatusItemCompleted();
        state.linkStatusItemCompleted();
        state.flushLinkStatusProgress();
        test::drainEvents();
        QCOMPARE(recorder.linkStatus, (Reports{{0, 3}, {3, 3}}));
        QVERIFY(!state.hasLinkStatusThrottleTask());
        clock.advance(200ms);
        test::drainEvents();
        QCOMPARE(recorder.linkStatus.size(), 2);
        QCOMPARE(state.pendingLinkStatusCompleted(), 3); // counts stay after a flush
        QVERIFY(recorder.relink.isEmpty());
    }

    void beginWhileATaskIsPendingStartsTheNewRun()
    {
        test::FakeClock clock;
        RelinkActivityState state(clock);
        Recorder recorder;
        recorder.attach(state);
        state.beginRelinkProgress(10);
        state.relinkItemCompleted();
        state.beginRelinkProgress(4);
        test::drainEvents();
        QCOMPARE(recorder.relink, (Reports{{0, 10}, {0, 4}}));
        // The old run's waiting report is gone; the new run's items wait for theirs.
        state.relinkItemCompleted();
        state.relinkItemCompleted();
        QVERIFY(state.hasRelinkThrottleTask());
        clock.advance(100ms);
        test::drainEvents();
        QCOMPARE(recorder.relink.last(), (std::pair<qint64, qint64>{2, 4}));
        QCOMPARE(recorder.relink.size(), 3);
    }

    void withoutCallbackTheCountsStillMove()
    {
        test::FakeClock clock;
        RelinkActivityState state(clock);
        state.beginRelinkProgress(2);
        state.relinkItemCompleted();
        clock.advance(100ms);
        test::drainEvents();
        state.flushRelinkProgress();
        QCOMPARE(state.pendingRelinkCompleted(), 1);
        QCOMPARE(state.relinkTotal(), 2);
    }

    void aReleasedStateReportsNothing()
    {
        test::FakeClock clock;
        Reports reports;
        auto state = std::make_unique<RelinkActivityState>(clock);
        state->setOnRelinkProgressUpdate([&](qint64 done, qint64 total, const QString &) { reports.append({done, total}); });
        state->beginRelinkProgress(5);
        state->relinkItemCompleted();
        state.reset();
        clock.advance(200ms);
        test::drainEvents();
        QCOMPARE(reports, (Reports{{0, 5}}));
    }
};

QTEST_GUILESS_MAIN(RelinkActivityTest)
#include "tst_relinkactivity.moc"
