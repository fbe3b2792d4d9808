#pragma once

// What a keyboard-only user meets in a window, for the window tests over the
// process's own wiring: the Tab stops once round, whether each shows the
// focus ring and has a name, and whether every shown button takes the
// keyboard.

#include "support/FakeClock.h"
#include "ui/FocusRing.h"

#include "ProcessWiring.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace rc::test {

inline QString describe(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

inline QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Whether the ring's white shows along the widget's left and top edges.
inline bool drawsTheRing(QWidget *widget)
{
    const QImage picture = widget->grab().toImage();
    const auto white = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return c.red() > 200 && c.green() > 200 && c.blue() > 200;
    };
    const qreal ratio = picture.devicePixelRatio();
    const int w = picture.width(), h = picture.height();
    return white(int(1 * ratio), h / 2) && white(w / 2, int(1 * ratio));
}

// The widgets Tab stops at, from where the focus is, once round; a Tab
// that leaves the focus where it was, or comes back early, is `repeated`.
// A stop the window rebuilds meanwhile is held by a guarded pointer.
inline QList<QPointer<QWidget>> tabStops(QWidget *window, QStringList *repeated)
{
    QList<QPointer<QWidget>> stops;
    for (int i = 0; i < 120; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        drainEvents();
        QWidget *now = QApplication::focusWidget();
        if (!stops.isEmpty() && now == stops.first())
            return stops;
        // The window rebuilt the widget the focus went to (a panel's rows
        // replaced as a background analysis lands): the next Tab starts
        // from the window again, as it does for the user. Not a trap.
        if (!now)
            continue;
        if (stops.contains(now) || now == focus)
            repeated->append(describe(now));
        if (stops.contains(now))
            return stops;
        stops.append(now);
    }
    return stops;
}

// One walk round the window: what is wrong with it (empty when nothing is),
// and the names of its stops.
struct TabWalk {
    QStringList faults;
    QStringList names;
    QStringList described;
    QList<QPointer<QWidget>> stops;
};

// Tabs once round the window: each Tab moves the focus on, each stop shows
// the ring and has a name; every name of `mustReach` is among the stops.
inline TabWalk walkWithTab(QWidget *window, const QStringList &mustReach)
{
    TabWalk walk;
    QStringList repeated;
    walk.stops = tabStops(window, &repeated);
    if (!repeated.isEmpty())
        walk.faults << QStringLiteral("Tab stays on ") + repeated.join(u", ");
    QStringList unnamed, unringed;
    for (const QPointer<QWidget> &stop : std::as_const(walk.stops)) {
        if (!stop)
            continue; // rebuilt by the window after Tab passed it
        walk.described.append(describe(stop));
        stop->setFocus(Qt::TabFocusReason);
        drainEvents();
        if (!stop)
            continue;
        const QString name = accessibleName(stop);
        walk.names.append(name);
        if (name.isEmpty())
            unnamed.append(describe(stop));
        if (FocusRing::instance()->ringedWidget() != stop || !drawsTheRing(stop))
            unringed.append(describe(stop));
    }
    if (!unnamed.isEmpty())
        walk.faults << QStringLiteral("without a name: ") + unnamed.join(u", ");
    if (!unringed.isEmpty())
        walk.faults << QStringLiteral("without the ring: ") + unringed.join(u", ");
    QStringList missing;
    for (const QString &needed : mustReach)
        if (!walk.names.contains(needed))
            missing.append(needed);
    if (!missing.isEmpty())
        walk.faults << QStringLiteral("not reached: ") + missing.join(u", ") + QStringLiteral("\nreached: ")
                           + walk.names.join(u", ") + u'\n' + walk.described.join(u", ");
    return walk;
}

// Every button shown below `root` has a name and takes the keyboard: a Tab
// stop of its own, or one of a group whose chosen button is (the arrows
// choose within it). A picture drawn as a button that takes no click is
// none. `checked` counts the buttons looked at.
inline QStringList buttonFaults(QWidget *root, QWidget *window, int *checked)
{
    QStringList faults;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || !button->isEnabled()
            || button->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        ++*checked;
        if (accessibleName(button).isEmpty())
            faults.append(describe(button) + QStringLiteral(" has no name"));
        const bool grouped = button->group() && button->group()->exclusive();
        if (!(button->focusPolicy() & Qt::TabFocus) && !grouped)
            faults.append(describe(button) + QStringLiteral(" takes no Tab"));
    }
    return faults;
}

// The row menu the key opens on the focused list, once it shows.
inline QMenu *rowMenuAfter(QWidget *list, int key = Qt::Key_Menu, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(list, Qt::Key(key), modifiers);
    QMenu *menu = nullptr;
    waitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; });
    return menu;
}

// The menu's item texts without their access-key marks.
inline QStringList menuItems(const QMenu &menu)
{
    QStringList items;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            items.append(action->text().remove(u'&'));
    return items;
}

// Chooses the item as the keyboard does: the arrows onto it, then Return.
inline bool pressMenuItem(QMenu &menu, const QString &name)
{
    QAction *wanted = nullptr;
    for (QAction *action : menu.actions())
        if (action->text().remove(u'&') == name)
            wanted = action;
    if (!wanted || !wanted->isEnabled())
        return false;
    for (int i = 0; i < 30 && menu.activeAction() != wanted; ++i)
        QTest::keyClick(&menu, Qt::Key_Down);
    if (menu.activeAction() != wanted)
        return false;
    QTest::keyClick(&menu, Qt::Key_Return);
    return true;
}

} // namespace rc::test
