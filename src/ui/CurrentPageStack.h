#pragma once

#include <QStackedWidget>

namespace rc {

// A stack of pages that asks of its parent's layout only what the page it
// shows needs. QStackedWidget asks for the largest of all its pages, so a
// tall page it does not show (an empty state with its picture and hints)
// keeps a splitter from giving the room to the pane beside it.
class CurrentPageStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit CurrentPageStack(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace rc
