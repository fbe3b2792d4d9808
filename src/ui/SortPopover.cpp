#include "ui/SortPopover.h"

#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace rc {
namespace {

void followFont(QWidget *widget, TextStyle style)
{
    new ScaleFollower(widget, [widget, style] { widget->setFont(scaledFont(widget, style)); });
}

} // namespace

SortPopover::SortPopover(const QString &fieldHeading, const QList<QAction *> &fields, const QString &orderHeading,
                         const QList<QAction *> &orders, QWidget *owner)
    : QWidget(owner, Qt::Popup)
{
    setObjectName(QStringLiteral("SortPopover"));
    // A click elsewhere only closes it: the sort button's own click would
    // otherwise open it again at once.
    setAttribute(Qt::WA_NoMouseReplay);
    auto *row = new ScaledHBoxLayout(this, 16, Qt::AlignTop);
    row->setContentsMargins(0, 0, 0, 0);
    setLayout(row);
    setScaledPadding(this, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge, 14);
    m_fieldColumn = column(fieldHeading, fields);
    row->addWidget(m_fieldColumn, 0, Qt::AlignTop);
    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Plain);
    QPalette line = m_divider->palette();
    line.setColor(QPalette::WindowText, shellcolors::grey(0.3));
    m_divider->setPalette(line);
    row->addWidget(m_divider);
    m_orderColumn = column(orderHeading, orders);
    row->addWidget(m_orderColumn, 0, Qt::AlignTop);
    followTreeTextSize(this);
}

QWidget *SortPopover::column(const QString &heading, const QList<QAction *> &actions)
{
    auto *host = new QWidget(this);
    auto *stack = new ScaledVBoxLayout(host, 8, Qt::AlignLeft | Qt::AlignTop);
    stack->setContentsMargins(0, 0, 0, 0);
    host->setLayout(stack);
    auto *title = new QLabel(heading, host);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, shellcolors::secondaryText());
    title->setPalette(palette);
    followFont(title, TextStyle::caption);
    stack->addWidget(title);
    for (QAction *action : actions) {
        // The action's text and mark, not its checked state: the radio mark
        // alone shows the choice (a checked button would draw a sunken box).
        auto *button = new QToolButton(host);
        const auto follow = [button, action] {
            button->setText(action->text());
            button->setIcon(action->icon());
        };
        follow();
        connect(action, &QAction::changed, button, follow);
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        new ScaleFollower(button, [button] {
            button->setFont(scaledFont(button, TextStyle::callout));
            button->setIconSize(QSize(scaled(button, 14), scaled(button, 14)));
        });
        stack->addWidget(button);
        m_rows.insert(action, button);
    }
    return host;
}

void SortPopover::paintEvent(QPaintEvent *)
{
    // (Drawn here, not a frame's: a frame resets the padding to its own
    // width at every text size.)
    QPainter painter(this);
    painter.fillRect(rect(), shellcolors::grey(0.16));
    painter.setPen(shellcolors::grey(0.3));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SortPopover::showBelow(QWidget *anchor)
{
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect frame(below, size());
    move(screen ? rectInside(frame, screen->availableGeometry()).topLeft() : below);
    show();
}

} // namespace rc
