#include "platform/FirstFrameGate.h"

#include <QStringList>
#include <QTest>

#include <memory>

using namespace rc;
using platform::FirstFrameGate;

// The gate as main() and the start-up's services use it: held before the
// first frame, opened after it, given work before, during and after.
class TestFirstFrameGate : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The gate is the process's own: every row leaves it open.
        FirstFrameGate::open();
    }

    // Each step: "hold", "open", "give X" (a work that notes X), "chain X Y"
    // (a work that notes X and gives one that notes Y), "await X" (notes X
    // once opened() is finished) and "|" (noted where the step runs, so that
    // the notes show whether a work ran before or after it).
    void eachWorkRunsOnceInTheOrderItCame_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("not held: at once") << QStringList{"give a", "|"} << QStringList{"a", "|"};
        QTest::newRow("held: at the open") << QStringList{"hold", "give a", "|", "open"} << QStringList{"|", "a"};
        QTest::newRow("hold, open, hold, open: once")
            << QStringList{"hold", "give a", "open", "|", "hold", "open"} << QStringList{"a", "|"};
        QTest::newRow("held again: only the new work waits")
            << QStringList{"hold", "give a", "open", "hold", "give b", "|", "open", "|"}
            << QStringList{"a", "|", "b", "|"};
        QTest::newRow("in the order given") << QStringList{"hold", "give a", "give b", "give c", "open"}
                                            << QStringList{"a", "b", "c"};
        QTest::newRow("held twice, opened once") << QStringList{"hold", "hold", "give a", "|", "open"}
                                                 << QStringList{"|", "a"};
        QTest::newRow("opened without a hold") << QStringList{"open", "give a", "open"} << QStringList{"a"};
        QTest::newRow("work given by a waiting work runs in the open")
            << QStringList{"hold", "chain a b", "|", "open", "|"} << QStringList{"|", "a", "b", "|"};
        QTest::newRow("opened: at once when not held") << QStringList{"await o", "|"} << QStringList{"o", "|"};
        QTest::newRow("opened: at the open when held")
            << QStringList{"hold", "await o", "give a", "|", "open"} << QStringList{"|", "o", "a"};
    }

    void eachWorkRunsOnceInTheOrderItCame()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, noted);
        // Shared with the works: one that ran once too often finds it still there.
        const auto notes = std::make_shared<QStringList>();
        QList<QFuture<void>> awaited;
        for (const QString &step : std::as_const(steps)) {
            const QStringList words = step.split(u' ');
            if (step == u"hold")
                FirstFrameGate::hold();
            else if (step == u"open")
                FirstFrameGate::open();
            else if (step == u"|")
                notes->append(step);
            else if (words.first() == u"give")
                FirstFrameGate::afterFirstFrame([notes, note = words.at(1)] { notes->append(note); });
            else if (words.first() == u"chain")
                FirstFrameGate::afterFirstFrame([notes, first = words.at(1), then = words.at(2)] {
                    notes->append(first);
                    FirstFrameGate::afterFirstFrame([notes, then] { notes->append(then); });
                });
            else if (words.first() == u"await")
                awaited.append(FirstFrameGate::opened().then(QtFuture::Launch::Sync,
                                                              [notes, note = words.at(1)] { notes->append(note); }));
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QCOMPARE(*notes, noted);
        QVERIFY(!FirstFrameGate::isHeld());
    }
};

QTEST_GUILESS_MAIN(TestFirstFrameGate)
#include "tst_firstframegate.moc"
