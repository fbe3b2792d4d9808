// Following destination folders across renames by their (device, inode),
// and telling the owner once after a burst of changes near them.

#include "fileops/DestinationPathTracker.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QTest>

using namespace rc;
using Kind = DestinationPathTracker::PathCheckResult::Kind;

class TestDestinationTracker : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_projects = m_env->root() + "/Projects";
        QDir().mkpath(m_projects + "/Dest");
        QDir().mkpath(m_projects + "/Dest 2");
        QDir().mkpath(m_env->root() + "/Elsewhere/Other");
    }
    void cleanup() { m_env.reset(); }

    void renamesAreFollowedOnce_data()
    {
        QTest::addColumn<QString>("newPath"); // relative to the test root; empty: not moved
        QTest::addColumn<bool>("monitor");
        QTest::addColumn<int>("kind");
        QTest::newRow("not moved") << "" << false << int(Kind::unchanged);
        QTest::newRow("renamed in its folder") << "Projects/Renamed" << false << int(Kind::renamed);
        QTest::newRow("renamed in another letter case") << "Projects/DEST" << false << int(Kind::renamed);
        QTest::newRow("moved to another folder, seen by its move event") << "Elsewhere/Dest" << true << int(Kind::renamed);
        QTest::newRow("moved to another folder unseen") << "Elsewhere/Dest" << false << int(Kind::invalid);
        QTest::newRow("removed") << "-" << false << int(Kind::invalid);
    }
    void renamesAreFollowedOnce()
    {
        QFETCH(QString, newPath);
        QFETCH(bool, monitor);
        QFETCH(int, kind);
        test::FakeClock clock;
        DestinationPathTracker tracker(clock);
        const QUuid id = QUuid::createUuid(), sibling = QUuid::createUuid();
        tracker.track(id, m_projects + "/Dest");
        tracker.track(sibling, m_projects + "/Dest 2");
        if (monitor) {
            tracker.track(QUuid::createUuid(), m_env->root() + "/Elsewhere/Other"); // "Elsewhere" is watched too
            tracker.startMonitoring();
            QVERIFY(tracker.isMonitoring());
        }
        if (newPath == "-")
            QVERIFY(QDir(m_projects + "/Dest").removeRecursively());
        else if (!newPath.isEmpty())
            QVERIFY(QDir().rename(m_projects + "/Dest", m_env->root() + "/" + newPath));
        if (monitor)
            QTRY_VERIFY_WITH_TIMEOUT(clock.pendingSleepers() > 0, 5000); // the events have arrived
        const auto result = tracker.checkPath(id);
        QCOMPARE(int(result.kind), kind);
        if (kind == int(Kind::renamed)) {
            QCOMPARE(result.newPath, m_env->root() + "/" + newPath);
            QCOMPARE(int(tracker.checkPath(id).kind), int(Kind::unchanged));
        }
        if (kind == int(Kind::invalid))
            QVERIFY(!tracker.isTracked(id));
        QCOMPARE(int(tracker.checkPath(sibling).kind), int(Kind::unchanged)); // "Dest 2" is another folder
    }

    // A move seen from Dest to Moved, then unseen changes: a different
    // folder now stands at Moved. The recorded move is no answer by itself;
    // the folder is found by its identity among Dest's old siblings, or not
    // at all.
    void aRecordedMoveIsTakenOnlyForTheSameFolder_data()
    {
        QTest::addColumn<QString>("movedOn"); // where the folder went after Moved, unseen; "-": removed
        QTest::addColumn<int>("kind");
        QTest::newRow("renamed again beside it") << "Projects/Found" << int(Kind::renamed);
        QTest::newRow("moved out of the folder") << "Elsewhere/Found" << int(Kind::invalid);
        QTest::newRow("removed") << "-" << int(Kind::invalid);
    }
    void aRecordedMoveIsTakenOnlyForTheSameFolder()
    {
        QFETCH(QString, movedOn);
        QFETCH(int, kind);
        test::FakeClock clock;
        DestinationPathTracker tracker(clock);
        const QUuid id = QUuid::createUuid();
        tracker.track(id, m_projects + "/Dest");
        tracker.startMonitoring();
        QVERIFY(tracker.isMonitoring());
        QVERIFY(QDir().rename(m_projects + "/Dest", m_projects + "/Moved"));
        QTRY_VERIFY_WITH_TIMEOUT(clock.pendingSleepers() > 0, 5000); // the move has been noted
        tracker.stopMonitoring(); // what follows is not seen
        // Made while the tracked folder still exists, so that it cannot be
        // given the number of a folder just removed.
        const QString other = m_env->root() + "/Other";
        QVERIFY(QDir().mkpath(other));
        if (movedOn == "-")
            QVERIFY(QDir(m_projects + "/Moved").removeRecursively());
        else
            QVERIFY(QDir().rename(m_projects + "/Moved", m_env->root() + "/" + movedOn));
        QVERIFY(QDir().rename(other, m_projects + "/Moved")); // another folder under the recorded name

        const auto result = tracker.checkPath(id);
        QCOMPARE(int(result.kind), kind);
        if (kind == int(Kind::renamed))
            QCOMPARE(result.newPath, m_env->root() + "/" + movedOn);
        QCOMPARE(tracker.isTracked(id), kind == int(Kind::renamed));
    }

    void trackingTwiceKeepsTheSecond()
    {
        DestinationPathTracker tracker;
        const QUuid id = QUuid::createUuid();
        tracker.track(id, m_projects + "/Dest");
        tracker.track(id, m_projects + "/Dest 2");
        QVERIFY(QDir().rename(m_projects + "/Dest", m_projects + "/Moved"));
        QCOMPARE(int(tracker.checkPath(id).kind), int(Kind::unchanged));
        tracker.track(id, m_projects + "/missing");
        QVERIFY(!tracker.isTracked(id));
        QCOMPARE(int(tracker.checkPath(id).kind), int(Kind::invalid));
    }

    void watchedFolders_data()
    {
        QTest::addColumn<QStringList>("destinations");
        QTest::addColumn<int>("watched");
        QTest::newRow("two in one parent") << QStringList{"Projects/Dest", "Projects/Dest 2"} << 1;
        QTest::newRow("a volume root only") << QStringList{"V:Drive"} << 0;
    }
    void watchedFolders()
    {
        QFETCH(QStringList, destinations);
        QFETCH(int, watched);
        DestinationPathTracker tracker;
        for (QString path : destinations) {
            if (path.startsWith("V:"))
                path = m_env->makeVolume(path.mid(2));
            else
                path = m_env->root() + "/" + path;
            tracker.track(QUuid::createUuid(), path);
        }
        QCOMPARE(tracker.watchedFolders().size(), watched);
        tracker.startMonitoring();
        QCOMPARE(tracker.isMonitoring(), watched > 0);
    }

    // A burst of changes gives one call, 0.5 s after the last; stopping the
    // monitoring drops a call still waiting.
    void burstGivesOneRecheck_data()
    {
        QTest::addColumn<bool>("stopBeforeItFires");
        QTest::newRow("left running") << false;
        QTest::newRow("stopped while waiting") << true;
    }
    void burstGivesOneRecheck()
    {
        QFETCH(bool, stopBeforeItFires);
        test::FakeClock clock;
        DestinationPathTracker tracker(clock);
        int calls = 0;
        tracker.onNeedsRecheck = [&] { ++calls; };
        tracker.track(QUuid::createUuid(), m_projects + "/Dest");
        tracker.startMonitoring();
        for (int i = 0; i < 10; ++i) {
            if (i > 0)
                clock.advance(std::chrono::milliseconds(40));
            // Each event restarts the wait: a new sleeper on the clock is the marker.
            const int before = clock.pendingSleepers();
            test::TestEnvironment::writeFile(m_projects + QStringLiteral("/file %1").arg(i), 1);
            QTRY_VERIFY_WITH_TIMEOUT(clock.pendingSleepers() > before, 5000);
        }
        if (stopBeforeItFires)
            tracker.stopMonitoring();
        clock.advance(std::chrono::milliseconds(499));
        QCOMPARE(calls, 0);
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(calls, stopBeforeItFires ? 0 : 1);
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_projects;
};

QTEST_GUILESS_MAIN(TestDestinationTracker)
#include "tst_destinationtracker.moc"
