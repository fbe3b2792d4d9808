#pragma once

#include <QFrame>
#include <QHash>
#include <QList>

class QAbstractButton;
class QAction;

namespace rc {

// The popover of a sort button: the field options in one column, a divider,
// the order options in another, each column under its heading. Each row is
// a button for one of the given actions (a radio mark and the option's
// text); a click triggers the action and leaves the popover open, so a field
// and an order are picked in one visit. It closes on a click elsewhere.
class SortPopover final : public QWidget
{
    Q_OBJECT

public:
    SortPopover(const QString &fieldHeading, const QList<QAction *> &fields, const QString &orderHeading,
                const QList<QAction *> &orders, QWidget *owner);

    QAbstractButton *rowFor(QAction *action) const { return m_rows.value(action); }
    QWidget *fieldColumn() const { return m_fieldColumn; }
    QWidget *orderColumn() const { return m_orderColumn; }
    QFrame *divider() const { return m_divider; }

    // Opens under `anchor`, inside the screen's available area.
    void showBelow(QWidget *anchor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *column(const QString &heading, const QList<QAction *> &actions);

    QHash<QAction *, QAbstractButton *> m_rows;
    QWidget *m_fieldColumn = nullptr;
    QWidget *m_orderColumn = nullptr;
    QFrame *m_divider = nullptr;
};

} // namespace rc
