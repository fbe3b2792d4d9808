#include "appservices/KeyboardListNavigator.h"
#include "support/FakeClock.h"

#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;

namespace {

// A navigator over string ids with every callback recorded; immediate calls
// arrive only once the posted events ran.
struct Rig {
    test::FakeClock clock;
    KeyboardListNavigator<QString> navigator{clock};
    QStringList immediate;
    QStringList settled;
    QStringList order; // both kinds, as they happened

    explicit Rig(const QStringList &ids)
    {
        navigator.onImmediateSelect = [this](const QString &id) {
            immediate << id;
            order << "immediate:" + id;
        };
        navigator.onSettled = [this](const QString &id) {
            settled << id;
            order << "settled:" + id;
        };
        navigator.updateItems(ids);
    }
    QString focus() const { return navigator.focusedId().value_or(QString()); }
    QString hint() const { return navigator.scrollHintId().value_or(QString()); }
};

QStringList rows(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(i);
    return ids;
}

} // namespace

class TestKeyboardNavigator : public QObject
{
    Q_OBJECT

private slots:
    void firstStepWithoutFocus_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next lands on the first row") << true << "a";
        QTest::newRow("previous lands on the last row") << false << "c";
    }
    void firstStepWithoutFocus()
    {
        QFETCH(bool, down);
        QFETCH(QString, expected);
        Rig rig({"a", "b", "c"});
        down ? rig.navigator.selectNext() : rig.navigator.selectPrevious();
        QCOMPARE(rig.focus(), expected);
        QVERIFY(rig.immediate.isEmpty()); // posted, not called inside the key event
        test::drainEvents();
        QCOMPARE(rig.immediate, QStringList{expected});
    }

    void stepPastEitherEndDoesNothing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("down");
        QTest::newRow("next on the last row") << "c" << true;
        QTest::newRow("previous on the first row") << "a" << false;
    }
    void stepPastEitherEndDoesNothing()
    {
        QFETCH(QString, start);
        QFETCH(bool, down);
        Rig rig({"a", "b", "c"});
        rig.navigator.select(start);
        const QString hintBefore = rig.hint();
        down ? rig.navigator.selectNext() : rig.navigator.selectPrevious();
        test::drainEvents();
        rig.navigator.endNavigation();
        rig.clock.advance(1s);
        QCOMPARE(rig.focus(), start);
        QCOMPARE(rig.hint(), hintBefore);
        QVERIFY(!rig.navigator.isNavigating());
        QCOMPARE(rig.order, QStringList());
    }

    void skippedRows_data()
    {
        QTest::addColumn<QStringList>("rejected");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next skips b") << QStringList{"b"} << "a" << true << "c";
        QTest::newRow("previous skips b") << QStringList{"b"} << "c" << false << "a";
        QTest::newRow("every row below rejected") << QStringList{"c", "d"} << "b" << true << "b";
        QTest::newRow("every row above rejected") << QStringList{"a"} << "b" << false << "b";
    }
    void skippedRows()
    {
        QFETCH(QStringList, rejected);
        QFETCH(QString, start);
        QFETCH(bool, down);
        QFETCH(QString, expected);
        Rig rig({"a", "b", "c", "d"});
        rig.navigator.isSelectable = [rejected](const QString &id) { return !rejected.contains(id); };
        rig.navigator.select(start);
        down ? rig.navigator.selectNext() : rig.navigator.selectPrevious();
        QCOMPARE(rig.focus(), expected);
        test::drainEvents();
        QCOMPARE(rig.immediate.size(), expected == start ? 0 : 1);
    }

    void scrollHintLooksAhead_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("hint");
        QTest::newRow("row 5 down") << "4" << true << "5" << "8";
        QTest::newRow("row 8 down stops at the last") << "7" << true << "8" << "9";
        QTest::newRow("row 9 down") << "8" << true << "9" << "9";
        QTest::newRow("row 1 up stops at the first") << "2" << false << "1" << "0";
        QTest::newRow("row 5 up") << "6" << false << "5" << "2";
    }
    void scrollHintLooksAhead()
    {
        QFETCH(QString, from);
        QFETCH(bool, down);
        QFETCH(QString, focus);
        QFETCH(QString, hint);
        Rig rig(rows(10));
        rig.navigator.select(from);
        down ? rig.navigator.selectNext() : rig.navigator.selectPrevious();
        QCOMPARE(rig.focus(), focus);
        QCOMPARE(rig.hint(), hint);
    }

    // Five held steps: five immediate calls, one settle 50 ms after the
    // release, for the row where the focus came to rest.
    void heldKeySettlesOnceAfterRelease()
    {
        Rig rig(rows(10));
        for (int i = 0; i < 5; ++i) {
            rig.navigator.selectNext();
            rig.clock.advance(400ms); // key repeat: no settle while held
        }
        test::drainEvents();
        QCOMPARE(rig.immediate, (QStringList{"0", "1", "2", "3", "4"}));
        QVERIFY(rig.settled.isEmpty());
        rig.navigator.endNavigation();
        rig.clock.advance(49ms);
        QVERIFY(rig.settled.isEmpty());
        rig.clock.advance(1ms);
        QCOMPARE(rig.settled, QStringList{"4"});
    }

    void pressWithinSettleDelayCancelsIt()
    {
        Rig rig(rows(10));
        rig.navigator.selectNext();
        rig.navigator.endNavigation();
        rig.clock.advance(30ms);
        rig.navigator.selectNext();
        rig.clock.advance(100ms);
        QVERIFY(rig.settled.isEmpty());
        rig.navigator.endNavigation();
        rig.clock.advance(50ms);
        QCOMPARE(rig.settled, QStringList{"1"});
    }

    void syncSettlesAfterDebounce_data()
    {
        QTest::addColumn<int>("debounceMs");
        QTest::newRow("default 0.3 s") << 300;
        QTest::newRow("150 ms") << 150;
    }
    void syncSettlesAfterDebounce()
    {
        QFETCH(int, debounceMs);
        Rig rig({"a", "b", "c"});
        QCOMPARE(rig.navigator.debounceInterval, 300ms);
        rig.navigator.debounceInterval = std::chrono::milliseconds(debounceMs);
        rig.navigator.syncCurrentIndex("b");
        rig.clock.advance(std::chrono::milliseconds(debounceMs - 1));
        QVERIFY(rig.settled.isEmpty());
        rig.clock.advance(1ms);
        QCOMPARE(rig.settled, QStringList{"b"});
        QCOMPARE(rig.hint(), QStringLiteral("c"));
    }

    void zeroDebounceSettlesBeforeTheImmediateCall()
    {
        Rig rig({"a", "b", "c"});
        rig.navigator.debounceInterval = 0ms;
        rig.navigator.syncCurrentIndex("b");
        QCOMPARE(rig.order, QStringList{"settled:b"});
        test::drainEvents();
        QCOMPARE(rig.order, (QStringList{"settled:b", "immediate:b"}));
    }

    void unlistedSyncIsIgnored()
    {
        Rig rig({"a", "b"});
        rig.navigator.select("a");
        rig.navigator.syncCurrentIndex("z");
        QCOMPARE(rig.focus(), QStringLiteral("a"));
        QCOMPARE(rig.navigator.currentIndex(), std::optional<qsizetype>(0));
    }

    void updateItemsKeepsOrClearsTheFocus_data()
    {
        QTest::addColumn<QStringList>("newItems");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("index");
        QTest::newRow("still listed, moved") << QStringList{"x", "y", "b"} << "b" << 2;
        QTest::newRow("gone") << QStringList{"a", "c"} << "" << -1;
        QTest::newRow("a sibling sharing a prefix is not it") << QStringList{"b2", "a"} << "" << -1;
        QTest::newRow("duplicates map to the later position") << QStringList{"b", "a", "b"} << "b" << 2;
        QTest::newRow("the same ids again") << QStringList{"a", "b", "c"} << "b" << 1;
        QTest::newRow("as many ids, one replaced") << QStringList{"a", "x", "c"} << "" << -1;
        QTest::newRow("as many ids, two swapped") << QStringList{"b", "a", "c"} << "b" << 0;
    }
    void updateItemsKeepsOrClearsTheFocus()
    {
        QFETCH(QStringList, newItems);
        QFETCH(QString, focus);
        QFETCH(int, index);
        Rig rig({"a", "b", "c"});
        rig.navigator.select("b");
        QSignalSpy changes(&rig.navigator.published(), &NavigatorSignals::focusedIdChanged);
        rig.navigator.setItems(newItems);
        QCOMPARE(rig.focus(), focus);
        QCOMPARE(rig.navigator.currentIndex().value_or(-1), qsizetype(index));
        if (focus.isEmpty())
            QVERIFY(!rig.navigator.scrollHintId());
        QCOMPARE(changes.size(), focus.isEmpty() ? 1 : 0);
    }

    void selectNilClearsAndCancelsWithoutCallbacks()
    {
        Rig rig({"a", "b"});
        rig.navigator.syncCurrentIndex("a");
        QVERIFY(rig.navigator.isSettlePending());
        rig.navigator.select(std::nullopt);
        rig.clock.advance(1s);
        QVERIFY(!rig.navigator.focusedId());
        QVERIFY(rig.settled.isEmpty());
    }

    // A destroyed navigator drops the immediate call it posted.
    void destroyedNavigatorDropsItsPostedCall()
    {
        test::FakeClock clock;
        int calls = 0;
        {
            KeyboardListNavigator<QString> navigator(clock);
            navigator.onImmediateSelect = [&](const QString &) { ++calls; };
            navigator.updateItems({"a"});
            navigator.selectNext();
        }
        test::drainEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestKeyboardNavigator)
#include "tst_keyboardnavigator.moc"
