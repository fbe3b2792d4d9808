#include "support/FakeClock.h"
#include "ui/KeyboardNavigableList.h"

#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QtTest>

using namespace rc;

namespace {

struct Rig {
    test::FakeClock clock;
    KeyboardListNavigator<QString> navigator{clock};
    QStringListModel model;
    QListView view;
    int lefts = 0;

    explicit Rig(int rows, bool withLeft)
    {
        QStringList ids;
        for (int i = 0; i < rows; ++i)
            ids << QString::number(i);
        model.setStringList(ids);
        navigator.updateItems(ids);
        view.setModel(&model);
        view.resize(200, 100);
        NavigableKeyActions actions;
        if (withLeft)
            actions.left = [this] { ++lefts; };
        KeyboardNavigableModifier::install(&view, navigator, actions);
        new NavigableScrollView(&view, navigator, std::function<QModelIndex(const QString &)>(
                                                      [this](const QString &id) { return model.index(id.toInt()); }));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
};

} // namespace

class TestNavigableList : public QObject
{
    Q_OBJECT

private slots:
    void arrowsStepTheNavigator()
    {
        Rig rig(5, false);
        QTest::keyClick(&rig.view, Qt::Key_Down);
        QTest::keyClick(&rig.view, Qt::Key_Down);
        QCOMPARE(rig.navigator.focusedId(), std::optional<QString>("1"));
        QTest::keyClick(&rig.view, Qt::Key_Up);
        QCOMPARE(rig.navigator.focusedId(), std::optional<QString>("0"));
    }

    // Releasing the arrow the list took ends the navigation: the focused row
    // settles once the settle delay has passed. An auto-repeat release (X11
    // sends one before each repeated press) and the release of another key
    // settle nothing.
    void releasingTheArrowSettles_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QStringList>("settled");
        QTest::newRow("down released") << int(Qt::Key_Down) << false << QStringList{"1"};
        QTest::newRow("up released") << int(Qt::Key_Up) << false << QStringList{"1"};
        QTest::newRow("auto-repeat release") << int(Qt::Key_Down) << true << QStringList{};
        QTest::newRow("another key released") << int(Qt::Key_Left) << false << QStringList{};
    }
    void releasingTheArrowSettles()
    {
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        Rig rig(5, false);
        QStringList settled;
        rig.navigator.onSettled = [&](const QString &id) { settled << id; };
        rig.navigator.select(QStringLiteral("2"));
        const Qt::Key step = key == Qt::Key_Up ? Qt::Key_Up : Qt::Key_Down;
        if (step == Qt::Key_Down)
            rig.navigator.select(QStringLiteral("0"));
        QTest::keyPress(&rig.view, step);
        QCOMPARE(rig.navigator.focusedId(), std::optional<QString>("1"));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(&rig.view, &release);
        rig.clock.advance(std::chrono::milliseconds(60));
        QTEST(settled, "settled");
    }

    void keysWithoutActionsPassOn_data()
    {
        QTest::addColumn<bool>("withLeft");
        QTest::addColumn<int>("lefts");
        QTest::newRow("left with an action") << true << 1;
        QTest::newRow("left without one") << false << 0;
    }
    void keysWithoutActionsPassOn()
    {
        QFETCH(bool, withLeft);
        Rig rig(5, withLeft);
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(&rig.view, &left);
        QTEST(rig.lefts, "lefts");
    }

    void focusChangeScrollsTheHintIntoView()
    {
        Rig rig(200, false);
        QCOMPARE(rig.view.verticalScrollBar()->value(), 0);
        rig.navigator.syncCurrentIndex("150");
        QVERIFY(rig.view.verticalScrollBar()->value() > 0);
        const QRect hint = rig.view.visualRect(rig.model.index(153));
        QVERIFY(rig.view.viewport()->rect().contains(hint));
    }
};

QTEST_MAIN(TestNavigableList)
#include "tst_navigablelist.moc"
