#pragma once

#include <QObject>

class QBoxLayout;
class QWidget;

namespace rc {

// Lays a row's items out side by side while the row is wide enough for all
// of them at their preferred widths, and one above the other when it is
// not, so that a narrow window never cuts their texts. Watches `row`, whose
// layout is `layout`; a child of the row.
class StackingRow final : public QObject
{
    Q_OBJECT

public:
    StackingRow(QWidget &row, QBoxLayout &layout);

    // The width the row needs for its items side by side.
    int sideBySideWidth() const;
    bool isStacked() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QWidget &m_row;
    QBoxLayout &m_layout;
};

} // namespace rc
