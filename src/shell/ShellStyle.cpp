#include "shell/ShellStyle.h"

#include "shell/ShellIcons.h"
#include "ui/BandedPainting.h"
#include "ui/DeferredIconEngine.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace rc {

ShellStyle::ShellStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon ShellStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    switch (standardIcon) {
    // Painted when first shown: every toolbar asks for its chevron as it is
    // built, overflowing or not.
    case SP_ToolBarHorizontalExtensionButton: {
        const bool rightToLeft = widget && widget->isRightToLeft();
        return deferredIcon([rightToLeft] { return toolbarExtensionIcon(Qt::Horizontal, rightToLeft); });
    }
    case SP_ToolBarVerticalExtensionButton:
        return deferredIcon([] { return toolbarExtensionIcon(Qt::Vertical, false); });
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

void ShellStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != CE_ToolBar || !option || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect area = option->rect;
    const auto *toolBar = qstyleoption_cast<const QStyleOptionToolBar *>(option);
    const QColor window = option->palette.window().color();
    // The style fills a top toolbar with a gradient from a lighter shade of
    // the window colour and draws its lines over it: a light one in the top
    // row, and at the bottom a dark one, or a dark and a light one for the
    // last toolbar. The main window's black has no lighter shade, so the
    // gradient is one colour: filled at once here, with the style's lines in
    // their colours, it is the same pixels without a gradient through the
    // bands below (1.2 million instructions of the first frame).
    if (toolBar && toolBar->toolBarArea == Qt::TopToolBarArea && (option->state & State_Horizontal)
        && window.lighter(104) == window && area.height() > 2) {
        const QColor light(255, 255, 255, 90), shadow(0, 0, 0, 60);
        const auto row = [&](int y, const QColor &colour) {
            painter->fillRect(QRect(area.left(), y, area.width(), 1), colour);
        };
        painter->fillRect(area, window);
        if (toolBar->positionOfLine == QStyleOptionToolBar::End
            || toolBar->positionOfLine == QStyleOptionToolBar::OnlyOne) {
            row(area.bottom(), light);
            row(area.bottom() - 1, shadow);
        } else {
            row(area.bottom(), shadow);
        }
        row(area.top(), light);
        return;
    }
    // Columns of 64 pixels: each line is then at most 64 spans per fill.
    paintInBands(*painter, area, Qt::Vertical, 64, [&] { QProxyStyle::drawControl(element, option, painter, widget); });
}

} // namespace rc
