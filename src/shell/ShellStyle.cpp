#include "shell/ShellStyle.h"

#include "shell/ShellIcons.h"

#include <QStyleFactory>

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

} // namespace rc
