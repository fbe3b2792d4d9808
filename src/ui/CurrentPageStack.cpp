#include "ui/CurrentPageStack.h"

namespace rc {

CurrentPageStack::CurrentPageStack(QWidget *parent)
    : QStackedWidget(parent)
{
    // The layouts above keep the sizes they last read of their widgets:
    // each one up to the window is told that its widget's needs changed.
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        for (QWidget *widget = this; widget && !widget->isWindow(); widget = widget->parentWidget())
            widget->updateGeometry();
    });
}

QSize CurrentPageStack::sizeHint() const
{
    const QWidget *page = currentWidget();
    return page ? page->sizeHint().expandedTo(page->minimumSize()) : QStackedWidget::sizeHint();
}

QSize CurrentPageStack::minimumSizeHint() const
{
    const QWidget *page = currentWidget();
    return page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QStackedWidget::minimumSizeHint();
}

} // namespace rc
