#include "shell/PlaceholderPage.h"

#include "appservices/AppMenuCommandBus.h"
#include "ui/ShellColors.h"
#include "core/Log.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace rc {

PlaceholderPageScreen::PlaceholderPageScreen(PageTab page, AppMenuCommandBus *menuCommands, QWidget *parent)
    : QWidget(parent), m_page(page), m_menuCommands(menuCommands)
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

namespace rc {

void PlaceholderPageScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_page != PageTab::page1 || !m_commands.isEmpty() || !m_menuCommands)
        return;
    AppMenuCommandBus &bus = *m_menuCommands;
    m_commands = {
        connect(&bus, &AppMenuCommandBus::addLibrary, this, [this] { receive(QStringLiteral("addLibrary")); }),
        connect(&bus, &AppMenuCommandBus::quickScan, this, [this] { receive(QStringLiteral("quickScan")); }),
        connect(&bus, &AppMenuCommandBus::openMediaManagement, this,
                [this] { receive(QStringLiteral("openMediaManagement")); }),
    };
}

void PlaceholderPageScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (const auto &connection : std::as_const(m_commands))
        disconnect(connection);
    m_commands.clear();
}

void PlaceholderPageScreen::receive(const QString &command)
{
    logLine(QStringLiteral("📥 [Page1] 메뉴 명령: %1").arg(command));
    emit menuCommandReceived(command);
}

} // namespace rc
