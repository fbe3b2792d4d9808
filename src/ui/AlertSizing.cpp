#include "ui/AlertSizing.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

namespace rc {
int alertMinimumWidth(const QMessageBox *box)
{
    const QFontMetrics body(box->font());
    // No window manager tells an application its title font: take one a
    // quarter larger than the body text, bold, and room for three title-bar
    // buttons and the margins around the title.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    else
        titleFont.setPixelSize(qRound(titleFont.pixelSize() * 1.25));
    const QFontMetrics title(titleFont);
    const int titleBar = title.horizontalAdvance(box->windowTitle()) + 8 * body.height();
    // An alert is never a sliver, however short its texts: about the width
    // of a desktop's alert (260 points at 13-point text).
    const int least = 20 * body.height();
    int width = std::max(titleBar, least);
    if (const QScreen *screen = box->screen())
        width = std::min(width, int(screen->availableGeometry().width() * 0.9));
    return width;
}

void fitAlertToItsTexts(QMessageBox *box)
{
    // A message box fixes its own size from its layout's minimum each time
    // it is shown; a spacer across the grid is what that minimum respects.
    // The box rebuilds its grid when a text changes: called after the last.
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(alertMinimumWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace rc
