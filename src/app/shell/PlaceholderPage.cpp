#include "app/shell/PlaceholderPage.h"

#include "app/shell/ShellColors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace rc {

PlaceholderPageScreen::PlaceholderPageScreen(PageTab page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("screen_") + pageTabText(page));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shellcolors::grey(0.12));
    setPalette(palette);

    auto *title = new QLabel(pageTabTitle(page), this);
    QFont font = title->font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.6);
    title->setFont(font);
    auto *subtitle = new QLabel(pageTabTooltip(page), this);
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, shellcolors::secondaryText());
    subtitle->setPalette(secondary);

    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace rc
