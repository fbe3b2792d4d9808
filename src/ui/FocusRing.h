#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;
class QApplication;

namespace rc {

class FocusRingOverlay;

// Shows where the keyboard focus is in every window of the application: a
// ring around the focused control, drawn over it in focusRingColour(), which
// stands out at 3:1 or more against every fill of the dark palette. It shows
// once the user moves with the keyboard (Tab, the arrows, a shortcut) and
// goes at a mouse press, as the desktops' focus-visible rule has it; a click
// that focuses a control shows no ring, a Tab after it does.
//
// The ring is a child of the focused widget, on top of its children and
// transparent to the mouse, so that it follows the widget's moves, sizes and
// scrolling by itself; a widget that goes takes its ring along, and the next
// focus gets a new one. Main thread.
class FocusRing final : public QObject
{
    Q_OBJECT

public:
    // Installs the ring on `application` once; later calls do nothing.
    static void install(QApplication &application);
    // The ring of the process, when installed.
    static FocusRing *instance();

    // The widget the ring is drawn on; null while none is shown.
    QWidget *ringedWidget() const;
    static constexpr int kWidth = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QObject *parent);
    void follow(QWidget *focus);
    void hideRing();

    QPointer<FocusRingOverlay> m_overlay;
    bool m_keyboardMode = false;
};

// The ring drawn over the focused widget; over a list that shows its
// keyboard row, a second ring round that row.
class FocusRingOverlay final : public QWidget
{
    Q_OBJECT

public:
    explicit FocusRingOverlay(QWidget *target);
    // Follows the list's keyboard row (its current row) while over it.
    void followRows(QAbstractItemView *list);
    // The keyboard row's ring, in the overlay's coordinates; empty without.
    QRect rowRing() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QAbstractItemView> m_list;
    QList<QMetaObject::Connection> m_rowWatch;
};

// Marks a list whose rows draw no selection of their own: the ring also goes
// round its current row, the row the keyboard is on (the arrows move it, the
// row's menu opens for it).
void showKeyboardRow(QAbstractItemView *list);
bool showsKeyboardRow(const QWidget *widget);

// The ring's colour: white, which keeps 3:1 against the darkest greys and
// against the accent blue, red and green fills of the controls it surrounds.
QColor focusRingColour();

} // namespace rc
