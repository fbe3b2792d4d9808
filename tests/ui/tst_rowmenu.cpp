// A list's row menu: the keys that open it and for which row, a right
// click, the window system's own menu event, the items' names, access keys,
// enabled states and radio marks, and that an item runs once the menu has
// gone. The focus ring's second ring round the keyboard's row of a list
// that draws no selection.

#include "ui/FocusRing.h"
#include "ui/RowMenu.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

using namespace rc;

namespace {

// A window of a button and a list whose rows' names share their starts
// ("Event", "Event 2"); the last row offers nothing. A second list, with no
// menu, below. Dark, so that the ring's white stands out.
struct Rig {
    QWidget window;
    QPushButton *before = nullptr;
    QListView *list = nullptr;
    QListView *plain = nullptr;
    QStringListModel model{QStringList{"Event", "Event 2", "Events", "Empty"}};
    QStringList ran;
    RowMenu *menu = nullptr;

    Rig()
    {
        auto *column = new QVBoxLayout(&window);
        before = new QPushButton("Before", &window);
        list = new QListView(&window);
        list->setModel(&model);
        plain = new QListView(&window);
        plain->setModel(&model);
        for (QListView *view : {list, plain}) {
            QPalette dark = view->palette();
            dark.setColor(QPalette::Base, QColor(32, 32, 32));
            dark.setColor(QPalette::Text, QColor(128, 128, 128));
            view->setPalette(dark);
        }
        column->addWidget(before);
        column->addWidget(list);
        column->addWidget(plain);
        menu = new RowMenu(*list, [this](const QModelIndex &index) {
            const QString row = index.data().toString();
            if (row == u"Empty")
                return QList<RowMenuItem>{};
            return QList<RowMenuItem>{
                {.name = "Keep", .chosen = row != u"Event 2", .run = [this, row] { ran << row + ": keep"; }},
                {.name = "Use " + row, .chosen = row == u"Event 2", .run = [this, row] { ran << row + ": use"; }},
                {.name = "Show", .startsGroup = true, .run = [this, row] { ran << row + ": show"; }},
                {.name = "Shelve", .enabled = false, .run = [this, row] { ran << row + ": shelve"; }},
            };
        });
        window.resize(240, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    ~Rig()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    QModelIndex row(int i) const { return model.index(i, 0); }
};

QMenu *shownMenu()
{
    QMenu *menu = nullptr;
    QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, 2000);
    return menu;
}

QStringList itemTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// Whether the ring's white runs along the rectangle's top edge, a few points
// in from its left end.
bool whiteAlongTop(const QImage &picture, const QRect &rect)
{
    const qreal ratio = picture.devicePixelRatio();
    for (int dy = 0; dy <= 4; ++dy) {
        const QColor c = picture.pixelColor(int((rect.left() + 12) * ratio), int((rect.top() + dy) * ratio));
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
            return true;
    }
    return false;
}

} // namespace

class TestRowMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FocusRing::install(*qApp); }

    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The desktop's two keys open the menu of the keyboard's row (the first
    // row while the list has none yet); their neighbours open nothing.
    void theMenuKeysOpenTheKeyboardRowsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("current"); // -1: none yet
        QTest::addColumn<QString>("opened"); // the menu's name; empty: none
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 1 << "Event 2";
        QTest::newRow("shift F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1 << "Event 2";
        QTest::newRow("menu key, no row yet") << int(Qt::Key_Menu) << int(Qt::NoModifier) << -1 << "Event";
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << int(Qt::NoModifier) << 1 << "";
        QTest::newRow("ctrl F10") << int(Qt::Key_F10) << int(Qt::ControlModifier) << 1 << "";
        QTest::newRow("shift menu key") << int(Qt::Key_Menu) << int(Qt::ShiftModifier) << 1 << "";
        QTest::newRow("a row offering nothing") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 3 << "";
    }
    void theMenuKeysOpenTheKeyboardRowsMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, current);
        QFETCH(QString, opened);
        Rig rig;
        rig.list->setFocus(Qt::OtherFocusReason);
        rig.list->selectionModel()->setCurrentIndex(current < 0 ? QModelIndex() : rig.row(current),
                                                    QItemSelectionModel::NoUpdate);
        QTest::keyClick(rig.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The menu opens at the key press, before this returns.
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (opened.isEmpty()) {
            QVERIFY(!menu);
            return;
        }
        QVERIFY(menu);
        QCOMPARE(menu->accessibleName(), opened);
        QCOMPARE(rig.menu->openMenu(), menu);
        QCOMPARE(rig.list->currentIndex().data().toString(), opened);
    }

    // A right click opens the menu of the row under the pointer, not of the
    // keyboard's row; below the rows it opens none.
    void aRightClickOpensTheRowUnderThePointer()
    {
        Rig rig;
        rig.list->selectionModel()->setCurrentIndex(rig.row(0), QItemSelectionModel::NoUpdate);
        const QPoint onRow = rig.list->visualRect(rig.row(2)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, onRow, rig.list->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(rig.list->viewport(), &click);
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->accessibleName(), QStringLiteral("Events"));
        menu->close();
        const QPoint below(5, rig.list->viewport()->height() - 3);
        QVERIFY(!rig.list->indexAt(below).isValid());
        QContextMenuEvent empty(QContextMenuEvent::Mouse, below, rig.list->viewport()->mapToGlobal(below));
        QApplication::sendEvent(rig.list->viewport(), &empty);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The menu event the window system sends for the same key is taken, so
    // the key never opens a second menu, nor the list's own.
    void theWindowSystemsKeyboardMenuIsNotASecondMenu()
    {
        Rig rig;
        rig.list->setFocus(Qt::OtherFocusReason);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QVERIFY(QApplication::sendEvent(rig.list, &key));
        QVERIFY(key.isAccepted());
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The items in their order, each with its own access key, a line before
    // a new group, the choices one group of radio marks, a disabled item.
    void theItemsAreNamedMarkedAndGrouped()
    {
        Rig rig;
        QMenu *menu = rig.menu->menuFor(rig.row(1), rig.list);
        QVERIFY(menu);
        QCOMPARE(itemTexts(*menu), (QStringList{"&Keep", "&Use Event 2", "--", "&Show", "S&helve"}));
        const QList<QAction *> actions = menu->actions();
        QVERIFY(actions[0]->isCheckable() && !actions[0]->isChecked());
        QVERIFY(actions[1]->isCheckable() && actions[1]->isChecked());
        QVERIFY(actions[0]->actionGroup() && actions[0]->actionGroup() == actions[1]->actionGroup());
        QVERIFY(actions[0]->actionGroup()->isExclusive());
        QVERIFY(!actions[3]->isCheckable() && !actions[3]->actionGroup());
        QVERIFY(!actions[4]->isEnabled());
        delete menu;
    }

    // The keyboard's menu starts on its first item, which Return takes; a
    // right click's starts on none, as the desktop's menus do.
    void theKeyboardsMenuStartsOnItsFirstItem()
    {
        Rig rig;
        rig.list->setFocus(Qt::OtherFocusReason);
        rig.list->selectionModel()->setCurrentIndex(rig.row(1), QItemSelectionModel::NoUpdate);
        QTest::keyClick(rig.list, Qt::Key_Menu);
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->activeAction(), menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !rig.ran.isEmpty(); }, 2000));
        QCOMPARE(rig.ran, QStringList{"Event 2: keep"});

        QVERIFY(!QApplication::activePopupWidget());
        const QPoint onRow = rig.list->visualRect(rig.row(0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, onRow, rig.list->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(rig.list->viewport(), &click);
        menu = shownMenu();
        QVERIFY(menu);
        QVERIFY(!menu->activeAction());
    }

    // An access key chooses its item, which runs once the menu has gone and
    // for the menu's row only; a disabled item's key does nothing.
    void anItemRunsForItsRowOnceTheMenuHasGone()
    {
        Rig rig;
        rig.list->setFocus(Qt::OtherFocusReason);
        rig.list->selectionModel()->setCurrentIndex(rig.row(1), QItemSelectionModel::NoUpdate);
        QTest::keyClick(rig.list, Qt::Key_Menu);
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_H); // Shelve, disabled
        QVERIFY(QApplication::activePopupWidget() == menu);
        QTest::keyClick(menu, Qt::Key_S);
        QVERIFY(rig.ran.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !rig.ran.isEmpty(); }, 2000));
        QCOMPARE(rig.ran, QStringList{"Event 2: show"});
        QVERIFY(!QApplication::activePopupWidget());
    }

    // On a list that draws no selection, the ring also goes round the row
    // the keyboard is on, follows the arrows and the scrolling, and goes
    // with the focus; a list that draws its own keeps the one ring.
    void theRingShowsTheKeyboardsRow()
    {
        Rig rig;
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("Row %1").arg(i);
        rig.model.setStringList(many);
        showKeyboardRow(rig.list);
        rig.before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(rig.before, Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return FocusRing::instance()->ringedWidget() == rig.list; }, 2000));
        auto *overlay = rig.list->findChild<FocusRingOverlay *>();
        QVERIFY(overlay);
        const auto ringOf = [&](int row) {
            const QRect rect = rig.list->visualRect(rig.row(row));
            return QRect(rig.list->viewport()->mapTo(rig.list, rect.topLeft()), rect.size());
        };
        QCOMPARE(rig.list->currentIndex().row(), 0);
        QCOMPARE(overlay->rowRing(), ringOf(0));
        QTest::keyClick(rig.list, Qt::Key_Down);
        QCOMPARE(overlay->rowRing(), ringOf(1));
        QVERIFY(whiteAlongTop(rig.list->grab().toImage(), ringOf(1)));
        QVERIFY(!whiteAlongTop(rig.list->grab().toImage(), ringOf(3)));
        // Scrolled: the ring stays on its row, and leaves with it.
        rig.list->verticalScrollBar()->setValue(1);
        QCOMPARE(overlay->rowRing(), ringOf(1) & rig.list->viewport()->geometry());
        rig.list->verticalScrollBar()->setValue(rig.list->verticalScrollBar()->maximum());
        QVERIFY(overlay->rowRing().isEmpty());
        // Back on the button: one ring, round it.
        QTest::keyClick(rig.list, Qt::Key_Backtab);
        QVERIFY(QTest::qWaitFor([&] { return FocusRing::instance()->ringedWidget() == rig.before; }, 2000));
        QVERIFY(rig.before->findChild<FocusRingOverlay *>()->rowRing().isEmpty());
        // A list not marked: its one ring, none round its current row.
        rig.plain->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(rig.plain, Qt::Key_Down);
        QVERIFY(QTest::qWaitFor([&] { return FocusRing::instance()->ringedWidget() == rig.plain; }, 2000));
        QVERIFY(rig.plain->currentIndex().isValid());
        QVERIFY(rig.plain->findChild<FocusRingOverlay *>()->rowRing().isEmpty());
    }
};

QTEST_MAIN(TestRowMenu)
#include "tst_rowmenu.moc"
