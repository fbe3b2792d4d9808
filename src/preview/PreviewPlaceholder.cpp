#include "preview/PreviewPlaceholder.h"

#include "core/Localizable.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QLabel>
#include <QWidget>

namespace rc {

QWidget *previewPlaceholder(QWidget *parent, const QString &symbol, double points, const QString &textKey)
{
    auto *page = new QWidget(parent);
    auto *column = vstackOn(page, std::nullopt, Qt::AlignCenter);
    auto *icon = new QLabel(page);
    icon->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(localized(textKey), page);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(shellcolors::secondaryText().name()));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(text);
    new ScaleFollower(page, [page, icon, text, symbol, points] {
        const int side = qRound(points * uiFontScaleOf(page));
        icon->setPixmap(symbols::pixmap(symbol, side, QColor(Qt::gray), page->devicePixelRatioF()));
        text->setFont(scaledFont(page, TextStyle::caption));
    });
    return page;
}

} // namespace rc
