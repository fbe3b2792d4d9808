#include "shell/ShellStyle.h"

#include "shell/ShellIcons.h"
#include "ui/BandedPainting.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace rc {

ShellStyle::ShellStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon ShellStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return toolbarExtensionIcon(Qt::Horizontal, widget && widget->isRightToLeft());
    case SP_ToolBarVerticalExtensionButton:
        return toolbarExtensionIcon(Qt::Vertical, false);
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
    // Columns of 64 pixels: each line is then at most 64 spans per fill.
    paintInBands(*painter, option->rect, Qt::Vertical, 64,
                 [&] { QProxyStyle::drawControl(element, option, painter, widget); });
}

} // namespace rc
