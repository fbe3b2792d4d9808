#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace rc {

QRect rectInside(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    QRect placed(frame.topLeft(), QSize(std::min(frame.width(), available.width()),
                                        std::min(frame.height(), available.height())));
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() - placed.height() + 1));
    return placed;
}

void placeInsideAvailableScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QRect placed = rectInside(frame, available);
    if (placed == frame)
        return;
    // The frame's decorations stay what they are: the client area shrinks
    // by what the frame lost and moves by what it moved.
    const QSize decorations = frame.size() - window->size();
    window->resize(std::max(placed.width() - decorations.width(), window->minimumWidth()),
                   std::max(placed.height() - decorations.height(), window->minimumHeight()));
    window->move(placed.topLeft());
}

} // namespace rc
